/*
 * Shows one station head in a styled frame. showHead copies the head's name, tool, state text,
 * serial, last result and counts into the form's labels, then colours the whole tile through
 * showTone. toneOf folds the head's many states into four tones, and backgroundOf turns a tone
 * into a style-sheet colour. The tone last set is kept so that tone() can report it.
 */
#include "app/HeadTile.h"
#include "ui_HeadTile.h"

#include "dialogs/FormFontWeight.h"

namespace {
QString backgroundOf(HeadTile::Tone tone)
{
    switch (tone) {
    case HeadTile::Tone::Passed:
        return QStringLiteral("rgb(170, 255, 127)");
    case HeadTile::Tone::NotPassed:
        return QStringLiteral("rgb(255, 140, 140)");
    case HeadTile::Tone::Busy:
        return QStringLiteral("rgb(255, 214, 110)");
    case HeadTile::Tone::Idle:
        break;
    }
    // Idle, and any value outside the listed ones, falls through to grey.
    return QStringLiteral("rgb(226, 226, 226)");
}
}

HeadTile::HeadTile(QWidget *parent) : QFrame(parent), ui(new Ui::HeadTile)
{
    ui->setupUi(this);
    FormFontWeight::fixUp(this);
    // Lets the style sheet's background rule paint this QFrame subclass.
    setAttribute(Qt::WA_StyledBackground);
    showTone(Tone::Idle);
}

HeadTile::~HeadTile()
{
    delete ui;
}

HeadTile::Tone HeadTile::toneOf(StationHead::State state)
{
    switch (state) {
    case StationHead::State::Passed:
        return Tone::Passed;
    // Failed and Refused both read as not passed, while ToolGone shows as idle.
    case StationHead::State::Failed:
    case StationHead::State::Refused:
        return Tone::NotPassed;
    case StationHead::State::Waiting:
    case StationHead::State::Checking:
    case StationHead::State::Admitted:
    case StationHead::State::Programming:
        return Tone::Busy;
    case StationHead::State::Idle:
    case StationHead::State::ToolGone:
        break;
    }
    return Tone::Idle;
}

void HeadTile::showHead(const StationHead &head)
{
    // Example: a head named Head 2 with tool T1 shows "Head 2 · T1"; with no tool name it shows
    // just "Head 2".
    ui->nameLabel->setText(head.toolName().isEmpty() ? head.name()
                                                     : tr("%1 · %2").arg(head.name(), head.toolName()));
    ui->stateLabel->setText(StationHead::stateText(head.state()));
    // The unit in hand is preferred; between units the last serial stays shown, and with neither
    // the label is emptied.
    const QString serial = head.unitSerial().isEmpty() ? head.lastSerial() : head.unitSerial();
    ui->serialLabel->setText(serial.isEmpty() ? QString() : tr("Unit %1").arg(serial));
    ui->resultLabel->setText(head.lastText());
    // The result line is hidden when it is empty, so it takes no space in the tile.
    ui->resultLabel->setVisible(!head.lastText().isEmpty());
    ui->countsLabel->setText(tr("%1 passed · %2 not passed").arg(head.passedCount()).arg(head.failedCount()));
    showTone(toneOf(head.state()));
}

void HeadTile::showTone(Tone tone)
{
    shownTone = tone;
    // The id selector matches only the widget named HeadTile, so the child labels keep their own
    // backgrounds.
    setStyleSheet(QStringLiteral("#HeadTile { background-color: %1; border-radius: 4px; }").arg(backgroundOf(tone)));
}
