// The batch programming view: the state of the driver being programmed and the counts so far.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

namespace Ui {
class programView;
}

class programView : public QDialog
{
    Q_OBJECT

public:
    explicit programView(QWidget *parent = nullptr);
    ~programView() override;

    // 0 programming, 1 succeeded, 2 failed, 3 retrying, 4 waiting for a driver;
    // any other value changes nothing.
    void setState(const int &state);
    // Says why the driver in hand failed, in the line under the title, until the next state:
    // the whole text where it fits, else shortText; the whole text is the line's tool tip.
    void showNote(const QString &text, const QString &shortText = QString());
    bool fitsNote(const QString &text) const;
    // A driver of another model (codes) is on the tool; the counts stay as they are.
    void showModelMismatch(int foundModelCode, int expectedModelCode);
    // Escape or the window's close: as Done, except while a driver is being programmed.
    void reject() override;

    // A station's series: the strip under the counts with the order, the operator and the
    // field a scanner types each unit's label into (Enter ends a scan).
    void showStation(bool shown);
    void showStationOrder(const QString &text);
    // What became of the last scan; a problem shows in red.
    void showUnitMessage(const QString &text, bool problem);
    // The series' own counts: in a station's series the view counts nothing itself.
    void showSeriesCounts(int passed, int failed, int refused);
    // The order has all its units: the text, and the button that closes the order.
    void showOrderComplete(const QString &text);
    // The station's tiles (one per head) under the strip, in place of any shown before; the
    // view takes them. fitTiles makes room for them again after their texts changed.
    void setTiles(const QList<QWidget *> &tiles);
    void fitTiles();

Q_SIGNALS:
    void serialScanned(const QString &text);
    void closeOrderClicked();

private Q_SLOTS:
    void doneBtnClicked();

private:
    void clearCounts();
    void showState(const QString &title, const QString &bandStyle, bool doneEnabled, const QString &subTitle);
    void showStationState(int state);
    int tilesHeight() const;

    Ui::programView *ui;
    int successCount = 0;
    int failCount = 0;
    int retryTotal = 0;
    bool stationShown = false;
};
