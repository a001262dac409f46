/*
 * Drives two LED labels from two looping movies. Each label starts on its own blinking movie.
 * showLinked stops that movie and puts the still connected image in, and showBlinking puts the
 * movie back only when it was stopped. The paused flag is shared, so an LED that starts blinking
 * again while the window is hidden starts paused.
 */
#include "app/LinkLeds.h"

#include <QLabel>
#include <QMovie>
#include <QPixmap>

namespace {
const QString kDetectLed = QStringLiteral(":/image/detectLED.gif");
const QString kConnectedLed = QStringLiteral(":/image/connectedLED.png");

// The two frames of the blinking LED are decoded once, not at every blink.
QMovie *blinkingOn(QLabel *label)
{
    auto *movie = new QMovie(kDetectLed);
    movie->setCacheMode(QMovie::CacheAll);
    label->setMovie(movie);
    movie->start();
    return movie;
}
}

LinkLeds::LinkLeds(QLabel *interfaceLed, QLabel *driverLed)
    : interfaceLabel(interfaceLed), driverLabel(driverLed), interfaceMovie(blinkingOn(interfaceLed)),
      driverMovie(blinkingOn(driverLed))
{
}

LinkLeds::~LinkLeds()
{
    // The movies have no parent and are deleted here; the labels are not owned.
    delete interfaceMovie;
    delete driverMovie;
}

QMovie *LinkLeds::movieOf(Led led) const
{
    return led == Led::Interface ? interfaceMovie : driverMovie;
}

QLabel *LinkLeds::labelOf(Led led) const
{
    return led == Led::Interface ? interfaceLabel : driverLabel;
}

void LinkLeds::showLinked(Led led)
{
    QMovie *movie = movieOf(led);
    // Stopped so that a later showBlinking sees NotRunning and binds the movie to the label again.
    if (movie->state() != QMovie::NotRunning)
        movie->stop();
    labelOf(led)->setPixmap(QPixmap(kConnectedLed));
}

void LinkLeds::showBlinking(Led led)
{
    QMovie *movie = movieOf(led);
    if (movie->state() == QMovie::NotRunning) {
        // setPixmap took the movie off the label, so it is set again before restarting.
        labelOf(led)->setMovie(movie);
        movie->start();
        // A movie restarted while the window is hidden or minimised is paused at once.
        movie->setPaused(paused);
    }
}

void LinkLeds::pause(bool pause)
{
    paused = pause;
    for (QMovie *movie : {interfaceMovie, driverMovie})
        if (movie->state() != QMovie::NotRunning)
            movie->setPaused(pause);
}
