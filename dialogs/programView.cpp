/*
 * Shows a programming run as a coloured band with a title, a note line and counts, in two modes.
 * In the plain mode setState counts passes, fails and retries itself. After showStation(true),
 * setState goes to showStationState, which keeps the band neutral and leaves the counts to
 * showSeriesCounts, while a strip with the scan field and the per-head tiles appears. Every state
 * change passes through showState, which also decides whether Done and Escape may end the series.
 * fitTiles sets the dialog's fixed height from the mode and the tiles whenever either changes.
 */
#include "dialogs/programView.h"

#include "dialogs/FormFontWeight.h"
#include "ui_programView.h"

#include <QTextDocument>

namespace {
const char *const connectNextHint = "** Connect the next LED driver **";
const char *const noCount = "------";
// Fixed heights of the dialog: the plain mode, and the station mode down to the top of the tiles.
const int plainHeight = 130;
const int stationHeight = 244;
const int tilesBottomMargin = 12;
const char *const neutralBand = "background-color: rgb(232, 232, 232)";

// A tool tip that looks like markup is drawn as markup: a scanned text that does is escaped
// for it, so it shows as it was scanned.
QString plainToolTip(const QString &text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}
}

programView::programView(QWidget *parent) : QDialog(parent), ui(new Ui::programView)
{
    ui->setupUi(this);
    FormFontWeight::fixUp(this);
    ui->loadProfileBtn->hide();
    connect(ui->doneBtn, &QPushButton::clicked, this, &programView::doneBtnClicked);
    // The field is cleared before the signal so it is empty for the next scan whatever the slot
    // does; Enter on an empty or blank field sends nothing.
    connect(ui->serialEdit, &QLineEdit::returnPressed, this, [this] {
        const QString scan = ui->serialEdit->text().trimmed();
        ui->serialEdit->clear();
        if (!scan.isEmpty())
            emit serialScanned(scan);
    });
    connect(ui->closeOrderBtn, &QPushButton::clicked, this, &programView::closeOrderClicked);
    showStation(false);
}

void programView::showStation(bool shown)
{
    stationShown = shown;
    ui->stationWidget->setVisible(shown);
    // The close-order button shows only after showOrderComplete; each switch of mode hides it
    // again.
    ui->closeOrderBtn->hide();
    fitTiles();
    if (!shown)
        return;
    ui->unitLabel->clear();
    ui->serialEdit->clear();
    ui->serialEdit->setFocus();
    showStationState(4);
}

void programView::showSeriesCounts(int passed, int failed, int refused)
{
    ui->successLabel->setText(tr("%1 pcs").arg(passed));
    ui->failLabel->setText(tr("%1 pcs").arg(failed));
    // Only the labels change: successCount and failCount stay as they were, and a later plain-mode
    // setState counts on from them.
    ui->seriesCountLabel->setText(tr("This series: %1 passed · %2 not passed · %3 refused").arg(passed).arg(failed).arg(refused));
}

void programView::showOrderComplete(const QString &text)
{
    showUnitMessage(text, false);
    ui->closeOrderBtn->show();
}

void programView::setTiles(const QList<QWidget *> &tiles)
{
    // takeAt(0) returns null once the layout is empty; each old tile widget is deleted with its
    // item.
    while (QLayoutItem *item = ui->tilesLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (QWidget *tile : tiles)
        ui->tilesLayout->addWidget(tile);
    fitTiles();
}

int programView::tilesHeight() const
{
    // Invalidated first so labels whose text changed are measured anew; a layout with
    // height-for-width gives the wrapped height at the current width.
    ui->tilesLayout->invalidate();
    const int width = ui->tilesWidget->width();
    return ui->tilesLayout->hasHeightForWidth() ? ui->tilesLayout->totalHeightForWidth(width)
                                                : ui->tilesLayout->totalSizeHint().height();
}

// The view is as tall as what it shows: the strip in a station's series, and its tiles, each
// as tall as its whole text needs.
void programView::fitTiles()
{
    int height = stationShown ? stationHeight : plainHeight;
    const bool tilesShown = stationShown && ui->tilesLayout->count() > 0;
    ui->tilesWidget->setVisible(tilesShown);
    if (tilesShown) {
        const int tiles = tilesHeight();
        // Example: in the station mode with tiles needing 100 pixels, they sit at y 244 and the
        // dialog becomes 244 + 100 + 12 = 356 tall.
        ui->tilesWidget->setGeometry(ui->tilesWidget->x(), height, ui->tilesWidget->width(), tiles);
        height += tiles + tilesBottomMargin;
    }
    ui->colorWidget->resize(ui->colorWidget->width(), height);
    setFixedSize(width(), height);
}

void programView::showStationOrder(const QString &text)
{
    ui->orderLabel->setText(text);
}

void programView::showUnitMessage(const QString &text, bool problem)
{
    ui->unitLabel->setStyleSheet(problem ? QStringLiteral("font: 57 13px \"Futura\"; color: rgb(180, 30, 30);")
                                         : QStringLiteral("font: 57 13px \"Futura\"; color: rgb(74, 74, 74);"));
    ui->unitLabel->setText(text);
    ui->unitLabel->setToolTip(plainToolTip(text));
}

programView::~programView()
{
    delete ui;
}

void programView::setState(const int &state)
{
    if (stationShown) {
        showStationState(state);
        return;
    }
    switch (state) {
    case 0:
        showState(QStringLiteral("Start Programming LED Driver ......"),
                  QStringLiteral("background-color: rgb(255, 250, 205)"), false, QString());
        break;
    case 1:
        // Only the plain mode counts passes and fails here; retries are counted in both modes.
        ++successCount;
        ui->successLabel->setText(tr("%1 pcs").arg(successCount));
        showState(QStringLiteral("Programmed Successfully ....!"),
                  QStringLiteral("background-color: rgb(170, 255, 127)"), true, QLatin1String(connectNextHint));
        break;
    case 2:
        ++failCount;
        ui->failLabel->setText(tr("%1 pcs").arg(failCount));
        showState(QStringLiteral("Programmed Failed ....!"),
                  QStringLiteral("background-color: rgb(255, 170, 127)"), true, QLatin1String(connectNextHint));
        break;
    case 3:
        ++retryTotal;
        showState(QStringLiteral("Programmed Failed ....!"),
                  QStringLiteral("background-color: rgb(255, 170, 127)"), false, tr("Retry %1 ......").arg(retryTotal));
        break;
    case 4:
        showState(QStringLiteral("Wait for LED Driver ....!"),
                  QStringLiteral("background-color: rgb(232, 232, 232)"), true, QLatin1String(connectNextHint));
        break;
    default:
        break;
    }
}

void programView::showState(const QString &title, const QString &bandStyle, bool doneEnabled,
                            const QString &subTitle)
{
    ui->titleLabel->setText(title);
    ui->colorWidget->setStyleSheet(bandStyle);
    ui->doneBtn->setEnabled(doneEnabled);
    // Done and the hidden profile button are enabled together; a disabled Done also makes reject
    // ignore Escape and closing.
    ui->loadProfileBtn->setEnabled(doneEnabled);
    ui->subTitleLabel->setText(subTitle);
    // Clearing the tool tip here ends any note set by showNote at the next state.
    ui->subTitleLabel->setToolTip(QString());
    // A scanner types into whatever has the focus: it goes back to the serial field.
    if (stationShown)
        ui->serialEdit->setFocus();
}

// In a station's series the tiles tell each head's truth: the band above them says nothing
// of one driver, and the counts are the series'.
void programView::showStationState(int state)
{
    switch (state) {
    case 0:
        showState(tr("Programming a unit ......"), QLatin1String(neutralBand), false, QString());
        break;
    case 3:
        ++retryTotal;
        showState(tr("Programming a unit ......"), QLatin1String(neutralBand), false, tr("Retry %1 ......").arg(retryTotal));
        break;
    case 1:
    case 2:
    case 4:
        // Pass, fail and waiting all show the same neutral band and allow Done.
        showState(tr("Scan each unit, then program it"), QLatin1String(neutralBand), true, QLatin1String(connectNextHint));
        break;
    default:
        break;
    }
}

bool programView::fitsNote(const QString &text) const
{
    const QLabel *line = ui->subTitleLabel;
    const QRect room = line->contentsRect();
    // Measured with word wrap inside the label's own content area: the note fits when the wrapped
    // text is neither wider nor taller than that area.
    const QRect needed = line->fontMetrics().boundingRect(room, Qt::TextWordWrap | line->alignment(), text);
    return needed.width() <= room.width() && needed.height() <= room.height();
}

void programView::showNote(const QString &text, const QString &shortText)
{
    // With no shortText the whole text is shown even where it does not fit.
    ui->subTitleLabel->setText(fitsNote(text) || shortText.isEmpty() ? text : shortText);
    ui->subTitleLabel->setToolTip(plainToolTip(text));
}

void programView::showModelMismatch(int foundModelCode, int expectedModelCode)
{
    // Done stays enabled so the series can end; neither count changes.
    showState(QStringLiteral("Wrong LED Driver Model ....!"), QStringLiteral("background-color: rgb(255, 170, 127)"),
              true, tr("Model %1, expected %2").arg(foundModelCode).arg(expectedModelCode));
}

void programView::clearCounts()
{
    successCount = 0;
    failCount = 0;
    retryTotal = 0;
    // The labels show the placeholder, not 0, until the next result.
    ui->successLabel->setText(QLatin1String(noCount));
    ui->failLabel->setText(QLatin1String(noCount));
}

void programView::doneBtnClicked()
{
    clearCounts();
    // accept() hides the view and tells the window the series is over.
    accept();
}

// While a driver is being programmed (Done disabled) the view stays; otherwise Escape and
// closing end the series as Done does.
void programView::reject()
{
    // showState disables Done only for states 0 and 3, so only then is the view kept open.
    if (!ui->doneBtn->isEnabled())
        return;
    clearCounts();
    QDialog::reject();
}
