// The forms' style sheets as drawn: numeric font weights mean Qt's weight scale, so the
// labels render at QFont::Medium, the 0~10V inputs of the main window keep their frame, and
// what is disabled is drawn in a lighter grey than what is not.
#include "dialogs/FormFontWeight.h"
#include "app/MainWindow.h"
#include "app/StartUp.h"
#include "curves/clocurve.h"
#include "curves/dimcurve.h"
#include "curves/mtpcurve.h"
#include "curves/smartcurve.h"
#include "dialogs/AdvanceView.h"
#include "dialogs/LoginView.h"
#include "app/StationControls.h"
#include "dialogs/ProductionLog.h"
#include "dialogs/Prompt.h"
#include "dialogs/SignInView.h"
#include "dialogs/WorkOrderView.h"
#include "dialogs/programView.h"
#include "support-gui/Find.h"

#include <QAction>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <memory>

namespace {
// A sheet that gives the font a weight number ("font: 57 14px", "font-weight: 456").
bool setsNumericWeight(const QString &sheet)
{
    static const QRegularExpression numeric(
        QStringLiteral(R"(\bfont(?:-weight)?\s*:\s*(?:(?:normal|italic|oblique|small-caps)\s+)*\d+(?![\w.%]))"),
        QRegularExpression::CaseInsensitiveOption);
    return numeric.match(sheet).hasMatch();
}

int weightOfLabelWith(const QString &sheet)
{
    QLabel label(QStringLiteral("Output Voltage(V):"));
    label.setStyleSheet(sheet);
    label.ensurePolished();
    return label.font().weight();
}

// Pixels of the image's column x, from the top, that are drawn (not transparent) and
// differ from the pixel at (x, insideY).
int drawnPixelsAbove(const QImage &image, int x, int insideY)
{
    const QRgb inside = image.pixel(x, insideY);
    int drawn = 0;
    for (int y = 0; y < insideY; ++y) {
        const QRgb pixel = image.pixel(x, y);
        if (qAlpha(pixel) > 0 && pixel != inside)
            ++drawn;
    }
    return drawn;
}
// The grey levels of the pixels where two pictures of the same thing differ.
struct Difference
{
    int pixels = 0;
    int darkestInFirst = 255;
    int darkestInSecond = 255;
};

Difference differenceOf(const QImage &first, const QImage &second)
{
    Difference difference;
    for (int y = 0; y < qMin(first.height(), second.height()); ++y)
        for (int x = 0; x < qMin(first.width(), second.width()); ++x) {
            const QRgb one = first.pixel(x, y);
            const QRgb other = second.pixel(x, y);
            if (one == other)
                continue;
            ++difference.pixels;
            difference.darkestInFirst = qMin(difference.darkestInFirst, qGray(one));
            difference.darkestInSecond = qMin(difference.darkestInSecond, qGray(other));
        }
    return difference;
}
}

class FormStyleTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindow> window;

    QList<QWidget *> forms() const
    {
        return {window.get(),
                Find::topLevel<smartcurve>(),
                Find::topLevel<dimcurve>(),
                Find::topLevel<mtpcurve>(),
                Find::topLevel<clocurve>(),
                Find::topLevel<programView>(),
                Find::topLevel<LoginView>(),
                Find::topLevel<AdvanceView>()};
    }

private Q_SLOTS:
    // As main() does: fallback fonts, the application sheet, the window, shown. The dialogs
    // are built when forms() first looks them up.
    void initTestCase()
    {
        Prompt::setScripted(true);
        window = StartUp::showMainWindow(*qApp);
    }

    void cleanupTestCase()
    {
        window.reset();
    }

    void qtScaleWeightRendersAsThatQFontWeight_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("weight");
        QTest::newRow("medium") << "font: 57 14px \"Futura\";" << int(QFont::Medium);
        QTest::newRow("medium, coloured") << "font: 57 12px \"Futura\";\ncolor: rgb(120, 120, 120);" << int(QFont::Medium);
        QTest::newRow("selector") << "QLabel { font: 57 15px \"Futura\"; }" << int(QFont::Medium);
        QTest::newRow("italic bold") << "font: italic 75 14px \"Futura\";" << int(QFont::Bold);
        QTest::newRow("font-weight") << "font-weight: 63;" << int(QFont::DemiBold);
        QTest::newRow("light") << "font: 25 14px \"Futura\";" << int(QFont::Light);
    }

    void qtScaleWeightRendersAsThatQFontWeight()
    {
        QFETCH(QString, sheet);
        QFETCH(int, weight);
        const QString fixed = FormFontWeight::withCssWeights(sheet);
        QCOMPARE(weightOfLabelWith(fixed), weight);
        QCOMPARE(FormFontWeight::withCssWeights(fixed), fixed);
    }

    void sheetWithoutQtScaleWeightStays_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("size and family") << "font: 14px \"Futura Md BT\";";
        QTest::newRow("points") << "font: 8pt \"Arial\";\ncolor: rgb(236, 0, 0);";
        QTest::newRow("bold keyword") << "font: bold 14px \"Futura\";";
        QTest::newRow("css weight") << "font: 600 14px \"Futura\";";
        QTest::newRow("font-size") << "font-size: 12px; border: 1px solid gray;";
        QTest::newRow("no font") << "background-color: rgb(250, 250, 250);";
    }

    void sheetWithoutQtScaleWeightStays()
    {
        QFETCH(QString, sheet);
        QCOMPARE(FormFontWeight::withCssWeights(sheet), sheet);
    }

    void formWidgetsWithNumericWeightsAreMedium()
    {
        QStringList wrong;
        int checked = 0;
        for (QWidget *form : forms()) {
            form->ensurePolished();
            QList<QWidget *> widgets = form->findChildren<QWidget *>();
            widgets.prepend(form);
            for (QWidget *widget : qAsConst(widgets)) {
                if (!setsNumericWeight(widget->styleSheet()))
                    continue;
                ++checked;
                if (widget->font().weight() != QFont::Medium)
                    wrong << QStringLiteral("%1/%2 weight %3")
                                 .arg(form->objectName(), widget->objectName())
                                 .arg(widget->font().weight());
            }
        }
        QVERIFY2(checked >= 100, qPrintable(QStringLiteral("only %1 widgets set a weight").arg(checked)));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
    }

    // The same item drawn enabled and disabled: where the two pictures differ (the text), the
    // disabled one is a good deal lighter, as the enabled text is dark grey.
    void disabledTextIsDrawnLighter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("area");   // the part looked at; all of it when empty
        QTest::newRow("Station menu item") << "signInAction" << QRect();
        QTest::newRow("label") << "label_16" << QRect();
        QTest::newRow("check box") << "EOLCheckBox" << QRect();
        QTest::newRow("radio button") << "currentRadioBtn_1" << QRect();
        QTest::newRow("spin box") << "minDimSpinBox" << QRect();
        // Its title: no child of the box reaches there.
        QTest::newRow("group box title") << "MTPGroupBox" << QRect(0, 0, 300, 45);
    }

    void disabledTextIsDrawnLighter()
    {
        QFETCH(QString, name);
        QFETCH(QRect, area);
        std::function<QImage(bool)> picture;
        if (auto *action = window->findChild<QAction *>(name)) {
            auto *menu = Find::child<QMenu>(*window, "stationMenu");
            picture = [action, menu](bool enabled) {
                action->setEnabled(enabled);
                menu->popup(QPoint());
                if (!QTest::qWaitForWindowExposed(menu))
                    qFatal("the Station menu was not shown");
                const QImage image = menu->grab(menu->actionGeometry(action)).toImage();
                menu->hide();
                return image;
            };
        } else {
            QWidget *widget = Find::child<QWidget>(*window, name);
            picture = [widget, area](bool enabled) {
                widget->setEnabled(enabled);
                return widget->grab(area.isEmpty() ? QRect(QPoint(), widget->size()) : area).toImage();
            };
        }
        const QImage enabled = picture(true);
        const QImage disabled = picture(false);
        picture(true);

        const Difference difference = differenceOf(enabled, disabled);
        const QString figures = QStringLiteral("%1 pixels differ, darkest enabled %2, disabled %3")
                                    .arg(difference.pixels)
                                    .arg(difference.darkestInFirst)
                                    .arg(difference.darkestInSecond);
        QVERIFY2(difference.pixels >= 20, qPrintable(figures));
        QVERIFY2(difference.darkestInFirst <= 110, qPrintable(figures));
        QVERIFY2(difference.darkestInSecond >= difference.darkestInFirst + 50, qPrintable(figures));
    }

    // The labels that show text from outside the tool (a port, a tool's serial, an operator, an
    // order, a scan, a refusal's reason, the record's messages and names) show it as it is.
    void labelsOfOutsideTextTakeItAsPlainText_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("label");
        for (const char *label : {"interfaceLabel", "toolLlabel", "stationStatusLabel", "recordStatusLabel"})
            QTest::newRow(label) << "MainWindow" << label;
        for (const char *label : {"orderLabel", "unitLabel", "subTitleLabel"})
            QTest::newRow(label) << "programView" << label;
        QTest::newRow("sign-in refusal") << "SignInView" << "errorLabel";
        QTest::newRow("work order refusal") << "WorkOrderView" << "errorLabel";
        QTest::newRow("record message") << "ProductionLog" << "messageLabel";
        QTest::newRow("record summary") << "ProductionLog" << "summaryLabel";
        QTest::newRow("units of the line") << "ProductionLog" << "unitsLabel";
    }

    void labelsOfOutsideTextTakeItAsPlainText()
    {
        QFETCH(QString, form);
        QFETCH(QString, label);
        QWidget *shown = window.get();
        if (form == QLatin1String("programView"))
            shown = Find::topLevel<programView>();
        else if (form == QLatin1String("SignInView"))
            shown = window->stationControls().signInView();
        else if (form == QLatin1String("WorkOrderView"))
            shown = window->stationControls().workOrderView();
        else if (form == QLatin1String("ProductionLog")) {
            Find::child<QAction>(*window, "logAction")->trigger();
            shown = Find::child<ProductionLog>(*window, QString());
        }
        QCOMPARE(QString::fromLatin1(shown->metaObject()->className()), form);
        auto *found = Find::child<QLabel>(shown, label);
        QCOMPARE(found->textFormat(), Qt::PlainText);
        // Drawn as typed: the markup's characters show, no larger than a line of the label's font.
        found->setText(QStringLiteral("<h1>PASSED</h1>"));
        QVERIFY(found->sizeHint().height() <= found->fontMetrics().height() * 2 + 12);
        QVERIFY(found->sizeHint().width() >= found->fontMetrics().horizontalAdvance(QStringLiteral("<h1>PASSED</h1>")));
    }

    void dimSubGroupBoxDrawsItsFrame()
    {
        auto *box = Find::child<QGroupBox>(*window, "dimSubGroupBox");
        QVERIFY(!box->styleSheet().contains(QRegularExpression(QStringLiteral(R"(border\s*:\s*none)"))));
        // Its inputs start 10 px down; above them only the frame's top edge can be drawn.
        const QImage image = box->grab().toImage();
        for (int x : {box->width() / 4, box->width() / 2, box->width() * 3 / 4})
            QVERIFY2(drawnPixelsAbove(image, x, 8) > 0, qPrintable(QStringLiteral("no frame at x %1").arg(x)));
    }
};

QTEST_MAIN(FormStyleTest)
#include "tst_gui_FormStyle.moc"
