// The "Production Log" window: the runs of the production record, newest first, filtered by a
// range of days, model, result, action and station, and by a unit's serial or a work order
// typed into the search field, with an export of the filtered runs to CSV. The runs list has
// its own tab; the summary (units, ok, failed, yield) and the yield per hour and failures by
// reason (LineFigureCharts) of the same filter have the other. It reads through the record's
// own look-ups, so it shows the station's file or the line's server alike and never waits on
// the database.
#pragma once

#include "records/LineFigures.h"
#include "records/RecordFilter.h"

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

private:
    // What the search field narrows the runs to: a unit's serial first, and a work order when no
    // unit has that serial.
    enum class SearchAs { Unit, Order };
    // Looks the runs up with the filter the widgets set, the search taken as searchAs says.
    void lookUp();
    QString sought() const;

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
    RecordFilter lookupFilter;   // of the look-up shown, continued by each page
    RecordSummary shownSummary;
    QProgressDialog *exportProgress = nullptr;
};
