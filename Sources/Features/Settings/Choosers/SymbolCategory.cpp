/*
 * Sorts the symbol names into the categories of the symbol tab and gives each category a text id,
 * a title and its list of names. allCases() fixes the order of the categories and is also what
 * fromText() searches, so toText() and fromText() are inverse for the categories listed there.
 * symbols() hands out references to the constant lists below, or to the whole library for "all". A
 * new category needs an entry in allCases(), a case in all three switches and a list.
 */
#include "Features/Settings/Choosers/SymbolCategory.hpp"

#include "Features/Settings/Choosers/SymbolLibrary.hpp"
#include "Utilities/Localization.hpp"

namespace tessarune::SymbolCategories {

using namespace Qt::StringLiterals;

namespace {

// The keyboard stands for shortcuts: the command key's glyph is not a key of this desktop.
const QStringList frequentList = {
    u"circle.hexagongrid.fill"_s, u"circle.hexagongrid"_s, u"star.fill"_s, u"heart.fill"_s, u"bolt.fill"_s,
    u"flame.fill"_s, u"moon.fill"_s, u"sun.max.fill"_s, u"bell.fill"_s, u"bookmark.fill"_s, u"tag.fill"_s,
    u"folder.fill"_s, u"doc.fill"_s, u"tray.full.fill"_s, u"magnifyingglass"_s, u"gearshape.fill"_s,
    u"terminal.fill"_s, u"keyboard"_s, u"checkmark.circle.fill"_s, u"plus.circle.fill"_s, u"trash.fill"_s,
    u"pin.fill"_s, u"clock.fill"_s, u"calendar"_s, u"lock.fill"_s, u"key.fill"_s, u"power"_s, u"link"_s,
    u"paperclip"_s, u"scissors"_s, u"square.and.arrow.up"_s, u"square.and.arrow.down"_s, u"arrow.clockwise"_s,
    u"wand.and.stars"_s};

// Lists may overlap: arrow.clockwise is here and in frequentList. Membership in one list therefore
// doesn't settle the category of a symbol.
const QStringList arrowsList = {
    u"arrow.up"_s, u"arrow.down"_s, u"arrow.left"_s, u"arrow.right"_s, u"arrow.up.right"_s, u"arrow.up.left"_s,
    u"arrow.down.right"_s, u"arrow.down.left"_s, u"arrow.up.circle.fill"_s, u"arrow.down.circle.fill"_s,
    u"arrow.left.circle.fill"_s, u"arrow.right.circle.fill"_s, u"arrow.clockwise"_s, u"arrow.counterclockwise"_s,
    u"arrow.uturn.left"_s, u"arrow.uturn.right"_s, u"arrow.up.arrow.down"_s, u"arrow.left.arrow.right"_s,
    u"arrow.triangle.2.circlepath"_s, u"chevron.up"_s, u"chevron.down"_s, u"chevron.left"_s, u"chevron.right"_s,
    u"chevron.up.chevron.down"_s, u"arrowshape.turn.up.left.fill"_s, u"arrowshape.turn.up.right.fill"_s,
    u"arrow.up.forward"_s, u"arrow.down.forward"_s, u"arrow.up.to.line"_s, u"arrow.down.to.line"_s,
    u"arrow.up.left.and.arrow.down.right"_s, u"arrow.down.right.and.arrow.up.left"_s};

// These lists are built during static initialization, so an initializer of a static object in
// another source file can't rely on symbols() returning a filled list.
const QStringList windowsList = {
    u"macwindow"_s, u"macwindow.on.rectangle"_s, u"macwindow.badge.plus"_s, u"macwindow.and.cursorarrow"_s,
    u"rectangle.lefthalf.inset.filled"_s, u"rectangle.righthalf.inset.filled"_s, u"rectangle.tophalf.inset.filled"_s,
    u"rectangle.bottomhalf.inset.filled"_s, u"rectangle.inset.topleft.filled"_s, u"rectangle.inset.topright.filled"_s,
    u"rectangle.inset.bottomleft.filled"_s, u"rectangle.inset.bottomright.filled"_s, u"rectangle.center.inset.filled"_s,
    u"rectangle.on.rectangle"_s, u"rectangle.split.2x1"_s, u"rectangle.split.1x2"_s, u"rectangle.split.2x2"_s,
    u"rectangle.split.3x1"_s, u"square.split.2x1"_s, u"square.split.1x2"_s, u"square.split.2x2"_s,
    u"square.grid.2x2.fill"_s, u"square.grid.3x3.fill"_s, u"uiwindow.split.2x1"_s, u"menubar.rectangle"_s,
    u"dock.rectangle"_s, u"rectangle.3.group"_s, u"squares.below.rectangle"_s, u"rectangle.stack.fill"_s};

// bell.fill and tray.full.fill are also in frequentList, and video.fill is also in mediaList.
const QStringList communicationList = {
    u"envelope.fill"_s, u"envelope.open.fill"_s, u"paperplane.fill"_s, u"bubble.left.fill"_s, u"bubble.right.fill"_s,
    u"bubble.left.and.bubble.right.fill"_s, u"message.fill"_s, u"phone.fill"_s, u"phone.down.fill"_s, u"video.fill"_s,
    u"mic.fill"_s, u"mic.slash.fill"_s, u"person.fill"_s, u"person.2.fill"_s, u"person.crop.circle.fill"_s, u"at"_s,
    u"bell.fill"_s, u"bell.slash.fill"_s, u"megaphone.fill"_s, u"quote.bubble.fill"_s, u"text.bubble.fill"_s,
    u"ellipsis.bubble.fill"_s, u"envelope.badge.fill"_s, u"tray.full.fill"_s};

const QStringList mediaList = {
    u"play.fill"_s, u"pause.fill"_s, u"stop.fill"_s, u"forward.fill"_s, u"backward.fill"_s, u"forward.end.fill"_s,
    u"backward.end.fill"_s, u"shuffle"_s, u"repeat"_s, u"speaker.wave.2.fill"_s, u"speaker.slash.fill"_s,
    u"music.note"_s, u"music.note.list"_s, u"headphones"_s, u"guitars.fill"_s, u"pianokeys"_s, u"waveform"_s,
    u"photo.fill"_s, u"camera.fill"_s, u"video.fill"_s, u"film.fill"_s, u"tv.fill"_s, u"play.rectangle.fill"_s,
    u"record.circle"_s, u"slider.horizontal.3"_s};

// The names have to match those of the symbol library exactly, since they are plain strings that
// nothing here checks.
const QStringList objectsList = {
    u"house.fill"_s, u"building.2.fill"_s, u"car.fill"_s, u"airplane"_s, u"bicycle"_s, u"cart.fill"_s, u"bag.fill"_s,
    u"creditcard.fill"_s, u"gift.fill"_s, u"cube.fill"_s, u"shippingbox.fill"_s, u"wrench.and.screwdriver.fill"_s,
    u"hammer.fill"_s, u"paintbrush.fill"_s, u"pencil"_s, u"highlighter"_s, u"eyedropper"_s, u"ruler.fill"_s,
    u"book.fill"_s, u"newspaper.fill"_s, u"map.fill"_s, u"globe"_s, u"flag.fill"_s, u"trophy.fill"_s,
    u"lightbulb.fill"_s, u"battery.100"_s, u"wifi"_s, u"antenna.radiowaves.left.and.right"_s};

} // namespace

// Built on the first call and kept until the program ends, so the reference can be held. A
// category left out here would still have an id and a title, but fromText() would not find it.
const std::vector<SymbolCategory>& allCases() {
    static const std::vector<SymbolCategory> cases = {SymbolCategory::frequent, SymbolCategory::all,
                                                      SymbolCategory::arrows, SymbolCategory::windows,
                                                      SymbolCategory::communication, SymbolCategory::media,
                                                      SymbolCategory::objects};
    return cases;
}

// The ids are independent of the titles and of the enum's numeric values, so categories can be
// reordered without changing them. Renaming an id makes fromText() reject text written with the
// old one.
QString toText(SymbolCategory category) {
    switch (category) {
    case SymbolCategory::frequent: return u"frequent"_s;
    case SymbolCategory::all: return u"all"_s;
    case SymbolCategory::arrows: return u"arrows"_s;
    case SymbolCategory::windows: return u"windows"_s;
    case SymbolCategory::communication: return u"communication"_s;
    case SymbolCategory::media: return u"media"_s;
    case SymbolCategory::objects: return u"objects"_s;
    }
    // Reached only with a value outside the enum, such as one cast from a number; the result is
    // then a null string.
    return {};
}

// Compares the text with the id of each category in turn, exactly and with regard to case: "media"
// gives SymbolCategory::media after six comparisons, while "Media" gives nullopt.
std::optional<SymbolCategory> fromText(const QString& text) {
    for (SymbolCategory category : allCases()) {
        if (toText(category) == text) {
            return category;
        }
    }
    return std::nullopt;
}

// For display only: fromText() does not accept these titles, so anything that must be read back
// has to use toText().
QString title(SymbolCategory category) {
    switch (category) {
    case SymbolCategory::frequent: return L("よく使う");
    case SymbolCategory::all: return L("すべて");
    case SymbolCategory::arrows: return L("矢印");
    case SymbolCategory::windows: return L("ウィンドウ");
    case SymbolCategory::communication: return L("コミュニケーション");
    case SymbolCategory::media: return L("メディア");
    case SymbolCategory::objects: return L("オブジェクト");
    }
    return {};
}

// Returns a reference, not a copy, in the order the list was written. The caller must not modify
// it and needs no copy to keep it.
const QStringList& symbols(SymbolCategory category) {
    switch (category) {
    case SymbolCategory::frequent: return frequentList;
    case SymbolCategory::all: return SymbolLibrary::allNames();
    case SymbolCategory::arrows: return arrowsList;
    case SymbolCategory::windows: return windowsList;
    case SymbolCategory::communication: return communicationList;
    case SymbolCategory::media: return mediaList;
    case SymbolCategory::objects: return objectsList;
    }
    // A reference has to refer to something, so a value outside the enum gets the frequent symbols
    // where toText() and title() return a null string.
    return frequentList;
}

} // namespace tessarune::SymbolCategories
