#include "dialogs/programView.h"

#include "dialogs/FormFontWeight.h"
#include "ui_programView.h"

#include <QTextDocument>

namespace {
const char *const connectNextHint = "** Connect the next LED driver **";
const char *const noCount = "------";
const int plainHeight = 130;
const int stationHeight = 214;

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
    connect(ui->serialEdit, &QLineEdit::returnPressed, this, [this] {
        const QString scan = ui->serialEdit->text().trimmed();
        ui->serialEdit->clear();
        if (!scan.isEmpty())
            emit serialScanned(scan);
    });
    showStation(false);
}

void programView::showStation(bool shown)
{
    stationShown = shown;
    const int height = shown ? stationHeight : plainHeight;
    ui->stationWidget->setVisible(shown);
    ui->colorWidget->resize(ui->colorWidget->width(), height);
    setFixedSize(width(), height);
    if (!shown)
        return;
    ui->unitLabel->clear();
    ui->serialEdit->clear();
    ui->serialEdit->setFocus();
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
    switch (state) {
    case 0:
        showState(QStringLiteral("Start Programming LED Driver ......"),
                  QStringLiteral("background-color: rgb(255, 250, 205)"), false, QString());
        break;
    case 1:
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
    ui->loadProfileBtn->setEnabled(doneEnabled);
    ui->subTitleLabel->setText(subTitle);
    ui->subTitleLabel->setToolTip(QString());
    // A scanner types into whatever has the focus: it goes back to the serial field.
    if (stationShown)
        ui->serialEdit->setFocus();
}

bool programView::fitsNote(const QString &text) const
{
    const QLabel *line = ui->subTitleLabel;
    const QRect room = line->contentsRect();
    const QRect needed = line->fontMetrics().boundingRect(room, Qt::TextWordWrap | line->alignment(), text);
    return needed.width() <= room.width() && needed.height() <= room.height();
}

void programView::showNote(const QString &text, const QString &shortText)
{
    ui->subTitleLabel->setText(fitsNote(text) || shortText.isEmpty() ? text : shortText);
    ui->subTitleLabel->setToolTip(plainToolTip(text));
}

void programView::showModelMismatch(int foundModelCode, int expectedModelCode)
{
    showState(QStringLiteral("Wrong LED Driver Model ....!"), QStringLiteral("background-color: rgb(255, 170, 127)"),
              true, tr("Model %1, expected %2").arg(foundModelCode).arg(expectedModelCode));
}

void programView::clearCounts()
{
    successCount = 0;
    failCount = 0;
    retryTotal = 0;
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
    if (!ui->doneBtn->isEnabled())
        return;
    clearCounts();
    QDialog::reject();
}
