// Gives the forms' style-sheet font weights the meaning the forms were drawn with.
#pragma once

class QString;
class QWidget;

// The forms' style sheets write font weights on Qt's own 0-99 scale ("font: 57 14px",
// 57 being QFont::Medium), while style sheets read numbers as CSS weights (100-900):
// Qt 5 divides them by 8, so 57 becomes 7, the thinnest face there is.
class FormFontWeight
{
public:
    // Rewrites the style sheets of form and of every widget below it; call after setupUi.
    static void fixUp(QWidget *form);

    // The sheet with every weight below 100 of a "font" or "font-weight" declaration
    // written as the CSS weight this Qt version reads back as that QFont weight. Weights
    // of 100 and more are CSS weights already and stay, so fixing up twice changes nothing.
    static QString withCssWeights(const QString &sheet);
};
