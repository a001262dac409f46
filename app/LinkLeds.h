// The window's two link LEDs, the programming tool's and the driver's: each blinks while it is
// looked for and shows still once linked. Their blinking pauses while nobody can see them.
#pragma once

class QLabel;
class QMovie;

class LinkLeds
{
public:
    enum class Led { Interface, Driver };

    // Both blink from the start.
    LinkLeds(QLabel *interfaceLed, QLabel *driverLed);
    ~LinkLeds();
    LinkLeds(const LinkLeds &) = delete;
    LinkLeds &operator=(const LinkLeds &) = delete;

    void showLinked(Led led);
    void showBlinking(Led led);
    // Paused, a label keeps the frame it shows; an LED shown still (its movie stopped) stays so.
    void pause(bool paused);

private:
    QMovie *movieOf(Led led) const;
    QLabel *labelOf(Led led) const;

    QLabel *interfaceLabel;
    QLabel *driverLabel;
    QMovie *interfaceMovie;
    QMovie *driverMovie;
    bool paused = false;
};
