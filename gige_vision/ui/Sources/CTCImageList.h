#pragma once
// The images of the explorer: the tree's four 16 x 16 states (a category and
// a feature, each plain and selected) and the error mark of the editors.
// They are painted, so they scale with the screen and need no files.

#include <QIcon>
#include <QPixmap>

class CTCImageList {
public:
    enum Image { CATEGORY = 0, CATEGORY_SELECTED = 1, FEATURE = 2, FEATURE_SELECTED = 3 };
    static constexpr int SIZE = 16;

    static QPixmap Pixmap(Image image);
    // The plain image for normal items, the selected one for selected items.
    static QIcon CategoryIcon();
    static QIcon FeatureIcon();
    // A red disc with a white exclamation mark.
    static QPixmap ErrorMark();
};
