// The "Production Log" window: the runs of the production record, newest first, filtered by a
// range of days, model, result, action and station, and by a unit's serial or a work order
// typed into the search field, with an export of the filtered runs to CSV. The runs list has
// its own tab; the summary (units, ok, failed, yield) and the yield per hour and failures by
// reason (LineFigureCharts) of the same filter have the other. It reads through the record's
// own look-ups, so it shows the station's file or the line's server alike and never waits on
// the database. A whole serial typed into the search field opens that unit's story beside the
// list: its runs and station events oldest first, with a reprint of its label once it passed.
#pragma once

#include "records/LineFigures.h"
#include "records/RecordFilter.h"
#include "records/UnitStory.h"

#include <QDialog>

class ProductionRecord;
class QProgressDialog;
class RunTableModel;

namespace Ui {
class ProductionLog;
}

class ProductionLog : public QDialog
{
    Q_OBJECT

public:
    // The table shows the newest runs first, this many at a time: more are read as the user
    // scrolls down. The summary and the export take every run the filter takes.
    static constexpr int pageSize = 500;

    explicit ProductionLog(ProductionRecord *record, QWidget *parent = nullptr);
    ~ProductionLog() override;

    // The filter the widgets set.
    RecordFilter filter() const;

Q_SIGNALS:
    // The user asked for the label of the unit's last passed run to be printed again.
    void labelReprintRequested(const RunRecord &run);

public Q_SLOTS:
    // Looks the runs up again with the filter the widgets set.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private Q_SLOTS:
    void exportBtnClicked();
    void showLookup(quint64 ticket, const RecordLookup &lookup);
    void readMore(const RunRecord &lastShown);
    void showPage(quint64 ticket, const RecordLookup &page);
    void showExportProgress(quint64 ticket, int written, int total);
    void showExport(quint64 ticket, const RecordExport &outcome);
    void showFigures(quint64 ticket, const FiguresLookup &lookup);
    void showStory(quint64 ticket, const UnitStory &story);
    void reprintBtnClicked();

private:
    // What the search field narrows the runs to: a unit's serial first, and a work order when no
    // unit has that serial.
    enum class SearchAs { Unit, Order };
    // Looks the runs up with the filter the widgets set, the search taken as searchAs says.
    void lookUp();
    QString sought() const;

    // Asks for the story of the unit sought, when a whole serial is.
    void askForStory();
    void fillStory();
    // The story when there is one, "No run of unit X in the record" when the value is neither
    // a unit's serial nor a work order, and nothing otherwise.
    void showStoryPanel();

    void fillResultChoices();
    void fillActionChoices();
    void fillChoices(const RecordLookup &lookup);
    static QString summaryText(const RecordSummary &summary, int shown);
    void showSummary();

    Ui::ProductionLog *ui;
    ProductionRecord *record;
    RunTableModel *runs;
    quint64 lookupTicket = 0;
    quint64 exportTicket = 0;
    QString exportPath;   // the file the export under way writes
    quint64 figuresTicket = 0;
    SearchAs searchAs = SearchAs::Unit;
    bool listAnswered = false;   // the runs shown are those of the look-up asked for last
    quint64 storyTicket = 0;
    bool storyAnswered = false;
    UnitStory story;
    RecordFilter lookupFilter;   // of the look-up shown, continued by each page
    RecordSummary shownSummary;
    QProgressDialog *exportProgress = nullptr;
};
