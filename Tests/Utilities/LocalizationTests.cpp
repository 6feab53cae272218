#include "Utilities/Localization.hpp"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

// One entry per table, keyed by context and source text only; the default table is keyed by the
// text alone (no context), as lupdate writes L()'s keys.
class TableTranslator : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int) const override {
        if (disambiguation != nullptr) {
            return {}; // a comment must never reach the lookup
        }
        const QByteArray table(context);
        const QByteArray key(sourceText);
        if (table.isEmpty() && key == "greeting") {
            return QStringLiteral("こんにちは");
        }
        if (table == "Menus" && key == "greeting") {
            return QStringLiteral("ようこそ");
        }
        return {};
    }
};

} // namespace

TEST(Localization, LooksUpTheTableAndFallsBackToTheKey) {
    EXPECT_EQ(L("greeting", "shown on start"), QStringLiteral("greeting"));

    TableTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    EXPECT_EQ(L("greeting", "shown on start"), QStringLiteral("こんにちは"));
    EXPECT_EQ(loc("greeting"), QStringLiteral("こんにちは"));
    EXPECT_EQ(loc("greeting", "Menus", "a comment"), QStringLiteral("ようこそ"));
    EXPECT_EQ(loc("greeting", "Other"), QStringLiteral("greeting"));
    EXPECT_EQ(L("missing.key", ""), QStringLiteral("missing.key"));
    QCoreApplication::removeTranslator(&translator);
}
