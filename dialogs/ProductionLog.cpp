/*
 * Drives the production log window. Each change of the dates, the four choice boxes or the search
 * text calls refresh, which asks the ProductionRecord for the sought unit's story, the first page
 * of runs and the line figures; each request returns a ticket. Answers arrive later through the
 * record's signals and are dropped unless their ticket is the one asked for last, so a slow answer
 * to an older filter never replaces a newer one. A search first takes the text as a unit serial
 * and, when that finds no runs, looks up again with it as a work order. More pages, and the CSV
 * export with its progress dialog, run under their own tickets.
 */
#include "dialogs/ProductionLog.h"

#include "dialogs/FormFontWeight.h"
#include "dialogs/LineFigureCharts.h"
#include "dialogs/Prompt.h"
#include "records/ProductionRecord.h"
#include "records/RunTableModel.h"
#include "ui_ProductionLog.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressDialog>
#include <QSignalBlocker>
#include <QTableWidgetItem>

namespace {
// The days shown when the window first opens: the last month.
constexpr int firstDaysShown = 30;
// How many rows a column's width is fitted to.
constexpr int columnFitRows = 200;

// A line of a unit's story, in the story table's columns: time, station, head, operator, what
// happened and the label's outcome.
QStringList storyCells(const UnitStory::Entry &entry)
{
    // A run's "what happened" joins action and result, plus the reason when there is one: action
    // A, result R and reason X give "A R: X".
    if (entry.isRun) {
        const RunRecord &run = entry.run;
        QString happened = run.action + QLatin1Char(' ') + run.result;
        if (!run.reason.isEmpty())
            happened += QStringLiteral(": ") + run.reason;
        return {RunRecord::localTimeText(run.time), run.station, run.toolSerial, run.operatorName, happened, run.label};
    }
    const StationEvent &event = entry.event;
    const QString happened = event.detail.isEmpty() ? event.event : event.event + QStringLiteral(": ") + event.detail;
    QString label;
    // Only label events fill the label column: labelPrinted shows "printed", labelNotPrinted shows
    // its detail or else "not printed", and every other event leaves it empty.
    if (event.event == StationEvent::labelPrinted)
        label = QStringLiteral("printed");
    else if (event.event == StationEvent::labelNotPrinted)
        label = event.detail.isEmpty() ? QStringLiteral("not printed") : event.detail;
    return {RunRecord::localTimeText(event.time), event.station, event.head, event.operatorName, happened, label};
}

// Puts the items into the box and keeps the choice it had, or else the first item.
void refill(QComboBox *box, const QList<QPair<QString, QVariant>> &items)
{
    const QVariant chosen = box->currentData();
    // Signals are blocked while the box is rebuilt, so clearing and adding items does not fire
    // currentIndexChanged and start a refresh for each item.
    const QSignalBlocker blocker(box);
    box->clear();
    for (const auto &item : items)
        box->addItem(item.first, item.second);
    // findData gives -1 when the earlier choice is no longer among the items; qMax turns that into
    // 0, the "All ..." item put first by every caller.
    box->setCurrentIndex(qMax(0, box->findData(chosen)));
}
}

ProductionLog::ProductionLog(ProductionRecord *record, QWidget *parent)
    : QDialog(parent), ui(new Ui::ProductionLog), record(record), runs(new RunTableModel(this))
{
    ui->setupUi(this);
    FormFontWeight::fixUp(this);
    ui->runTableView->setModel(runs);
    // Columns fit the first rows when runs arrive and can be resized by hand after.
    ui->runTableView->horizontalHeader()->setResizeContentsPrecision(columnFitRows);
    ui->messageLabel->hide();
    ui->storyPanel->hide();

    const QDate today = QDate::currentDate();
    ui->fromDateEdit->setDate(today.addDays(-firstDaysShown));
    ui->toDateEdit->setDate(today);
    fillResultChoices();
    // The model and station boxes start with only their "All" item; each look-up's answer fills
    // them later in showLookup.
    fillChoices(RecordLookup());

    // These connections are made only after the dates and the result choices are set, so building
    // the window starts no look-up; the first comes from showEvent.
    connect(ui->fromDateEdit, &QDateEdit::dateChanged, this, &ProductionLog::refresh);
    connect(ui->toDateEdit, &QDateEdit::dateChanged, this, &ProductionLog::refresh);
    fillActionChoices();
    for (QComboBox *box : {ui->modelComboBox, ui->resultComboBox, ui->stationComboBox, ui->actionComboBox})
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ProductionLog::refresh);
    connect(ui->searchEdit, &QLineEdit::textChanged, this, &ProductionLog::refresh);
    connect(ui->reprintBtn, &QPushButton::clicked, this, &ProductionLog::reprintBtnClicked);
    connect(record, &ProductionRecord::storyRead, this, &ProductionLog::showStory);
    connect(ui->exportBtn, &QPushButton::clicked, this, &ProductionLog::exportBtnClicked);
    connect(ui->closeBtn, &QPushButton::clicked, this, &ProductionLog::close);
    connect(record, &ProductionRecord::lookedUp, this, &ProductionLog::showLookup);
    connect(record, &ProductionRecord::exported, this, &ProductionLog::showExport);
    connect(record, &ProductionRecord::exportProgress, this, &ProductionLog::showExportProgress);
    connect(record, &ProductionRecord::pageRead, this, &ProductionLog::showPage);
    connect(record, &ProductionRecord::figuresRead, this, &ProductionLog::showFigures);
    connect(runs, &RunTableModel::moreWanted, this, &ProductionLog::readMore);
    // Newly stored runs are looked up again only while the window is shown; a hidden window
    // catches up through showEvent when it opens.
    connect(record, &ProductionRecord::runsStored, this, [this] {
        if (isVisible())
            refresh();
    });
}

ProductionLog::~ProductionLog()
{
    delete ui;
}

void ProductionLog::fillActionChoices()
{
    QList<QPair<QString, QVariant>> items{{tr("All actions"), QString()}};
    for (const QString &action : RunRecord::actions())
        items.append({action, action});
    refill(ui->actionComboBox, items);
}

void ProductionLog::fillResultChoices()
{
    // Result items carry a QStringList: an empty one for all results, then the first of
    // RunRecord::results() alone, then all the rest together as "All failures", then each of the
    // rest alone.
    QList<QPair<QString, QVariant>> items{{tr("All results"), QStringList()}};
    const QStringList failures = RunRecord::results().mid(1);
    items.append({RunRecord::results().first(), QStringList{RunRecord::results().first()}});
    items.append({tr("All failures"), failures});
    for (const QString &failure : failures)
        items.append({failure, QStringList{failure}});
    refill(ui->resultComboBox, items);
}

void ProductionLog::fillChoices(const RecordLookup &lookup)
{
    QList<QPair<QString, QVariant>> models{{tr("All models"), RecordFilter::anyModel}};
    for (const auto &model : lookup.models)
        models.append({model.first < 0 ? tr("Unknown model") : QStringLiteral("%1  %2").arg(model.first).arg(model.second),
                       model.first});
    refill(ui->modelComboBox, models);

    QList<QPair<QString, QVariant>> stations{{tr("All stations"), QString()}};
    for (const QString &station : lookup.stations)
        stations.append({station, station});
    refill(ui->stationComboBox, stations);
}

// The days are the user's local days, from the start of the first to the end of the last.
RecordFilter ProductionLog::filter() const
{
    RecordFilter filter;
    // Both bounds are local midnights converted to UTC. The end is the midnight after the last
    // day, so a range from the 1st to the 3rd spans three whole local days.
    filter.from = QDateTime(ui->fromDateEdit->date(), QTime(0, 0)).toUTC();
    filter.to = QDateTime(ui->toDateEdit->date().addDays(1), QTime(0, 0)).toUTC();
    filter.modelCode = ui->modelComboBox->currentData().toInt();
    filter.results = ui->resultComboBox->currentData().toStringList();
    filter.station = ui->stationComboBox->currentData().toString();
    filter.action = ui->actionComboBox->currentData().toString();
    (searchAs == SearchAs::Unit ? filter.unitSerial : filter.workOrder) = sought();
    return filter;
}

QString ProductionLog::sought() const
{
    return ui->searchEdit->text().trimmed();
}

void ProductionLog::refresh()
{
    // Every refresh starts as a unit search; showLookup switches to a work order only when the
    // unit search finds nothing.
    searchAs = SearchAs::Unit;
    askForStory();
    lookUp();
}

void ProductionLog::askForStory()
{
    const QString serial = sought();
    // A new serial drops the old story and empties its table at once, so the previous unit is not
    // shown while the new one is asked for. The same serial keeps its story while it is asked for
    // again.
    if (serial != story.serial) {
        story = UnitStory();
        story.serial = serial;
        storyAnswered = false;
        fillStory();
    }
    // Empty text, or a pattern ending in '*', asks for no story and sets the ticket to 0.
    const bool whole = !serial.isEmpty() && !serial.endsWith(QLatin1Char('*'));
    storyTicket = whole ? record->requestStory(serial) : 0;
    showStoryPanel();
}

void ProductionLog::showStory(quint64 ticket, const UnitStory &answer)
{
    if (ticket != storyTicket)
        return;   // the story of a unit sought before
    story = answer;
    storyAnswered = true;
    fillStory();
    showStoryPanel();
}

void ProductionLog::fillStory()
{
    QTableWidget *table = ui->storyTableWidget;
    // setRowCount grows or shrinks the table to the entries; setItem then replaces every cell of
    // each row, and the table owns the new items.
    table->setRowCount(story.entries.size());
    for (int row = 0; row < story.entries.size(); ++row) {
        const QStringList cells = storyCells(story.entries.at(row));
        for (int column = 0; column < cells.size(); ++column)
            table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
    table->resizeColumnsToContents();
    // Reprint is enabled only when the story holds a passed run; reprintBtnClicked checks lastPass
    // again before emitting.
    ui->reprintBtn->setEnabled(story.lastPass() != nullptr);
}

void ProductionLog::showStoryPanel()
{
    QString title;
    // Cases in order: an error wins, then a known unit. The "no run" title needs the search to
    // have fallen back to a work order and that list to have come back empty too. Anything else
    // leaves the title empty, which hides the panel.
    if (storyAnswered && !story.error.isEmpty())
        title = story.error;
    else if (storyAnswered && story.known())
        title = tr("Unit %1").arg(story.serial);
    else if (storyAnswered && searchAs == SearchAs::Order && listAnswered && runs->rowCount() == 0)
        title = tr("No run of unit %1 in the record").arg(story.serial);
    ui->storyLabel->setText(title);
    ui->storyTableWidget->setVisible(storyAnswered && story.known());
    ui->reprintBtn->setVisible(storyAnswered && story.known());
    ui->storyPanel->setVisible(!title.isEmpty());
}

void ProductionLog::reprintBtnClicked()
{
    if (const RunRecord *pass = story.lastPass())
        Q_EMIT labelReprintRequested(*pass);
}

void ProductionLog::lookUp()
{
    // Cleared until this ticket's answer arrives, so showStoryPanel cannot judge "no run" by the
    // previous list.
    listAnswered = false;
    lookupFilter = filter();
    // The first answer holds at most pageSize runs; readMore asks for the rest.
    lookupTicket = record->requestLookUp(lookupFilter, pageSize);
    // The charts take the whole filter, as the summary does.
    figuresTicket = record->requestFigures(lookupFilter);
}

void ProductionLog::showFigures(quint64 ticket, const FiguresLookup &lookup)
{
    if (ticket != figuresTicket)
        return;   // the figures of an earlier filter
    if (lookup.error.isEmpty())
        ui->figureCharts->setFigures(lookup.figures);
    else
        ui->figureCharts->clearFigures();
}

void ProductionLog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    refresh();
}

void ProductionLog::showLookup(quint64 ticket, const RecordLookup &lookup)
{
    if (ticket != lookupTicket)
        return;   // an answer to an earlier filter
    // Only an error-free, empty unit search with text typed falls back to a work order. The retry
    // takes a new ticket, so the empty unit answer is never shown. Because searchAs is then Order,
    // the retry's answer cannot fall back again.
    if (lookup.error.isEmpty() && lookup.summary.runs == 0 && searchAs == SearchAs::Unit && !sought().isEmpty()) {
        searchAs = SearchAs::Order;   // no unit of that serial: perhaps a work order
        lookUp();
        return;
    }
    // The second argument tells the model more runs remain, e.g. 500 runs received of a summary of
    // 1200 gives true.
    runs->setRuns(lookup.runs, lookup.runs.size() < lookup.summary.runs);
    listAnswered = true;
    showStoryPanel();
    ui->runTableView->resizeColumnsToContents();
    fillChoices(lookup);
    // On an error the summary is reset, so a later page shows an empty summary rather than the
    // previous filter's.
    shownSummary = lookup.error.isEmpty() ? lookup.summary : RecordSummary();
    if (lookup.error.isEmpty())
        showSummary();
    else
        ui->summaryLabel->clear();
    const QString message = lookup.error.isEmpty() ? lookup.notice : lookup.error;
    ui->messageLabel->setText(message);
    ui->messageLabel->setVisible(!message.isEmpty());
}

void ProductionLog::readMore(const RunRecord &lastShown)
{
    // A page continues the shown look-up's filter, not the widgets' current one, and goes under
    // lookupTicket, so showPage takes it only while no newer look-up has begun.
    RecordFilter next = lookupFilter;
    next.continueAfter(lastShown);
    record->requestPage(lookupTicket, next, pageSize);
}

void ProductionLog::showPage(quint64 ticket, const RecordLookup &page)
{
    if (ticket != lookupTicket)
        return;   // a page of an earlier filter
    // Only a full, error-free page lets the model ask for more: 500 runs do, 137 or an error end
    // the scrolling.
    runs->appendRuns(page.runs, page.error.isEmpty() && page.runs.size() == pageSize);
    showSummary();
}

void ProductionLog::showSummary()
{
    ui->summaryLabel->setText(summaryText(shownSummary, runs->rowCount()));
}

QString ProductionLog::summaryText(const RecordSummary &summary, int shown)
{
    QStringList lines = summary.lines();
    // With 1200 runs in the summary and 500 in the table, the first line gains "(the newest 500
    // shown)"; when all are shown, nothing is added.
    if (shown < summary.runs)
        lines.first() += tr("   (the newest %1 shown)").arg(shown);
    return lines.join(QLatin1Char('\n'));
}

void ProductionLog::exportBtnClicked()
{
    const QString proposed = QDir::home().filePath(
        QStringLiteral("production-log-%1.csv").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    const QString path = Prompt::saveFileName(this, tr("Export Production Log"), proposed);
    if (path.isEmpty())
        return;
    // The button stays disabled until showExport, so only one export is under way and exportTicket
    // names it.
    ui->exportBtn->setEnabled(false);
    // The absolute path is kept for the closing message; the request itself gets the path as
    // chosen.
    exportPath = QFileInfo(path).absoluteFilePath();
    exportTicket = record->requestExport(filter(), path);
    // A 0-to-0 range shows a busy bar until progress sets a maximum, and the 500 ms minimum
    // duration lets a short export finish without the dialog ever appearing.
    exportProgress = new QProgressDialog(tr("Exporting the production log..."), tr("Cancel"), 0, 0, this);
    exportProgress->setWindowTitle(tr("Export Production Log"));
    exportProgress->setMinimumDuration(500);
    // Cancel only asks the record to stop; the dialog stays until showExport deletes it.
    connect(exportProgress, &QProgressDialog::canceled, record, &ProductionRecord::cancelExport);
}

void ProductionLog::showExportProgress(quint64 ticket, int written, int total)
{
    // After showExport the pointer is null, so progress arriving late is ignored.
    if (ticket != exportTicket || !exportProgress)
        return;
    // A negative total is clamped to 0, which gives a busy bar, and written never passes the
    // maximum: total 800 with 900 written shows 800.
    exportProgress->setMaximum(qMax(0, total));
    exportProgress->setValue(qMin(written, qMax(0, total)));
}

void ProductionLog::showExport(quint64 ticket, const RecordExport &outcome)
{
    if (ticket != exportTicket)
        return;
    ui->exportBtn->setEnabled(true);
    delete exportProgress;
    exportProgress = nullptr;
    // A cancelled export ends quietly, with the button enabled again and no message.
    if (outcome.cancelled)
        return;
    if (!outcome.error.isEmpty())
        Prompt::warning(this, tr("Error"), outcome.error);
    else
        Prompt::information(this, tr("Production Log"),
                            tr("%n run(s) exported to %1.", nullptr, outcome.runs).arg(QDir::toNativeSeparators(exportPath)));
}
