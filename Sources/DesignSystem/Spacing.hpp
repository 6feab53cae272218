#pragma once

#include <QMargins>

namespace tessarune {

// Layout spacing scale in points.
namespace Spacing {
inline constexpr int xs = 4;
inline constexpr int sm = 8;
inline constexpr int md = 16;
inline constexpr int lg = 24;
inline constexpr int xl = 32;
} // namespace Spacing

// Corner-radius scale in points; `pill` exceeds any control, which gives capsule ends.
namespace Radius {
inline constexpr int sm = 4;
inline constexpr int md = 8;
inline constexpr int lg = 12;
inline constexpr int xl = 16;
inline constexpr int pill = 9999;
// The corners of the Settings controls, by what they round.
inline constexpr int marker = 2;      // a small square mark
inline constexpr int placeholder = 3; // the square that holds an icon's place while it loads
inline constexpr int chip = 5;        // a small icon chip
inline constexpr int tile = 6;        // an icon tile, a small button
inline constexpr int row = 7;         // a row, a grid cell, a compact control
inline constexpr int card = 9;        // a card, a large cell
inline constexpr int section = 10;    // a section box
} // namespace Radius

// The gaps between the parts of a Settings or onboarding layout in points, by what they part.
namespace Gap {
inline constexpr int none = 0;
inline constexpr int row = 1;       // between the rows of a list, a name and its second line
inline constexpr int line = 2;      // between a title and the line under it
inline constexpr int tight = 3;     // between tabs, between a page title and its subtitle
inline constexpr int small = Spacing::xs;
inline constexpr int caption = 5;   // between a caption and its control
inline constexpr int item = 6;      // between the items of a line, a label and its field
inline constexpr int icon = 7;      // between an icon and its text
inline constexpr int control = Spacing::sm;
inline constexpr int header = 9;    // between the parts of a header or card
inline constexpr int stack = 10;    // between stacked controls, the buttons of a footer
inline constexpr int group = 12;    // between groups of controls
inline constexpr int aboutStack = 14;
inline constexpr int block = Spacing::md;
inline constexpr int inspector = 17; // between the inspector's sections
inline constexpr int section = 18;  // between a column's sections
inline constexpr int onboardingControls = 20;
inline constexpr int pane = 22;     // between a pane's sections
inline constexpr int page = Spacing::lg;
} // namespace Gap

// The paddings of the Settings and onboarding layouts (left, top, right, bottom) in points, by what
// they pad.
namespace Insets {
inline constexpr QMargins none{0, 0, 0, 0};
// Room for a focus ring drawn just outside a control.
inline constexpr QMargins focusRoom{1, 0, 1, 0};
// A caption a little apart from the controls above and below it.
inline constexpr QMargins captionBand{0, 2, 0, 2};
// A label's first line set one point lower, onto its neighbour's baseline.
inline constexpr QMargins baselineNudge{0, 1, 0, 0};
inline constexpr QMargins badge{5, 1, 5, 1};
// Rows and cards.
inline constexpr QMargins compactCard{9, 8, 9, 8};       // a trigger, a macro step, an inline note
inline constexpr QMargins summary{10, 8, 10, 8};         // a summary box, a picker's footer
inline constexpr QMargins banner{10, 7, 10, 7};          // an error banner in a column
inline constexpr QMargins pillButton{11, 7, 11, 7};      // a compact row button
inline constexpr QMargins compactField{11, 9, 11, 9};    // a field's preview box
inline constexpr QMargins card{12, 11, 12, 11};          // a field group, a library row
inline constexpr QMargins promptRow{12, 14, 12, 14};     // the prompt of an empty list
inline constexpr QMargins section{14, 13, 14, 13};       // a section card
inline constexpr QMargins permissionRow{14, 11, 14, 11};
inline constexpr QMargins listHeading{14, 13, 14, 9};    // a popover list's heading
inline constexpr QMargins appList{14, 6, 14, 6};
inline constexpr QMargins columnHeader{16, 12, 16, 12};
// An empty row's text lines up with the text of the rows, past their number column.
inline constexpr QMargins emptyStepRow{9 + 13 + 8, 9, 9, 9};
inline constexpr QMargins emptyMenuRow{10 + 13 + 9, 12, 10, 12};
// Popovers, sheets, columns and panes.
inline constexpr QMargins message{10, 10, 10, 10};       // a popover's one message
inline constexpr QMargins compactPopover{12, 12, 12, 12};
inline constexpr QMargins popover{14, 14, 14, 14};
inline constexpr QMargins sheetBody{22, 0, 22, 0};
inline constexpr QMargins dialog{20, 18, 20, 16};
inline constexpr QMargins inspector{18, 20, 18, 20};
inline constexpr QMargins detailColumn{22, 18, 22, 18};
inline constexpr QMargins emptyState{0, 30, 0, 30};
inline constexpr QMargins compactEmptyState{0, 26, 0, 26};
inline constexpr QMargins pane{28, 24, 28, 24};
inline constexpr QMargins paneBanner{20, 12, 20, 0};
inline constexpr QMargins paneHeader{20, 14, 20, 10};
inline constexpr QMargins libraryPane{26, 22, 26, 36};
inline constexpr QMargins permissionsPane{24, 22, 24, 22};
inline constexpr QMargins onboardingPage{40, 0, 40, 0};
inline constexpr QMargins onboardingControls{32, 0, 32, 32};
} // namespace Insets

} // namespace tessarune
