/*
 * Checks how the translated name of a desktop entry is chosen, in two steps. localeKeys turns the
 * locale variables into a list of keys, best first, and parse takes the first key that has a
 * non-empty Name in the main group, or else the plain Name.
 */
#include "Platform/DesktopEntry.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

TEST(DesktopEntryName, LocaleKeysFollowTheEnvironmentsOrderAndFallBackToTheLanguage) {
    struct Row {
        QString language, lcAll, lcMessages, lang;
        QStringList keys;
    };
    const Row rows[] = {
        {{}, {}, {}, u"ja_JP.UTF-8"_s, {u"ja_JP"_s, u"ja"_s}},
        {{}, {}, {}, u"sr_RS.UTF-8@latin"_s, {u"sr_RS@latin"_s, u"sr_RS"_s, u"sr@latin"_s, u"sr"_s}},
        {{}, u"de_DE.UTF-8"_s, u"fr_FR"_s, u"ja_JP.UTF-8"_s, {u"de_DE"_s, u"de"_s}},
        {{}, {}, u"fr_FR"_s, u"ja_JP.UTF-8"_s, {u"fr_FR"_s, u"fr"_s}},
        {u"ja:en_GB"_s, {}, {}, u"en_US.UTF-8"_s, {u"ja"_s, u"en_GB"_s, u"en"_s}},
        {u"ja"_s, {}, {}, u"C.UTF-8"_s, {}}, // the C locale turns translations off, LANGUAGE too
        {{}, {}, {}, u"POSIX"_s, {}},
        {{}, {}, {}, {}, {}},
    };
    // For example, LANGUAGE ja:en_GB with LANG en_US.UTF-8 gives ja, en_GB, en: a language with a
    // country is followed by the language alone, and en_US adds nothing.
    for (const Row& row : rows) {
        EXPECT_EQ(DesktopEntry::localeKeys(row.language, row.lcAll, row.lcMessages, row.lang), row.keys)
            << qPrintable(row.language + u'|' + row.lcAll + u'|' + row.lcMessages + u'|' + row.lang);
    }
}

TEST(DesktopEntryName, TheNameIsTheFirstLocalisedOneTheEntryHas) {
    const QByteArray content = "[Desktop Entry]\nType=Application\nName=Videos\nName[ja]=ビデオ\n"
                               "Name[pt_BR]=Vídeos\nName[de]=\nExec=videos\n"
                               "[Desktop Action new]\nName[fr]=Nouvelle\n";
    const auto nameFor = [&](const QStringList& keys) {
        const auto entry = DesktopEntry::parse(u"videos"_s, content, keys);
        // An entry that fails to parse gives an empty name, which none of the checks below
        // expects.
        return entry ? entry->name : QString();
    };
    EXPECT_EQ(nameFor({u"ja_JP"_s, u"ja"_s}), u"ビデオ"_s);
    EXPECT_EQ(nameFor({u"pt_BR"_s, u"pt"_s}), u"Vídeos"_s);
    EXPECT_EQ(nameFor({u"de_DE"_s, u"de"_s}), u"Videos"_s) << "an empty translation is none";
    EXPECT_EQ(nameFor({u"fr"_s}), u"Videos"_s) << "only the main group counts";
    EXPECT_EQ(nameFor({}), u"Videos"_s);
}
