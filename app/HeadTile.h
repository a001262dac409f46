// One head of the station as the batch view shows it: its name and tool, its state, the unit
// it dealt with last and what came of it (the whole reason, wrapped), its counts. The whole
// tile takes the colour of the state, so the line can be read from a step back.
#pragma once

#include "station/StationHead.h"

#include <QFrame>

namespace Ui {
class HeadTile;
}

class HeadTile : public QFrame
{
    Q_OBJECT

public:
    enum class Tone { Idle, Busy, Passed, NotPassed };
    Q_ENUM(Tone)

    explicit HeadTile(QWidget *parent = nullptr);
    ~HeadTile() override;

    void showHead(const StationHead &head);
    Tone tone() const { return shownTone; }

    static Tone toneOf(StationHead::State state);

private:
    void showTone(Tone tone);

    Ui::HeadTile *ui;
    Tone shownTone = Tone::Idle;
};
