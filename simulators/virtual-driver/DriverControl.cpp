/*
 * Runs the virtual driver's control commands. execute takes a command split into words, picks a
 * handler by the first word and returns a Reply: an empty one on success, a failed one with an
 * error text, or, for dump, the driver's values as name=value lines. Each handler checks its word
 * count and arguments before it changes the driver, so a refused command leaves the driver as it
 * was. knows tells whether a first word is one that execute handles.
 */
#include "DriverControl.h"

#include "SimulatedDriver.h"

#include <QMap>

namespace {
// The three on/off commands, shared by knows, execute and setSwitch.
const QStringList switches{QStringLiteral("silent"), QStringLiteral("garble"), QStringLiteral("truncate")};
}

bool DriverControl::parseSwitch(const QString &word, bool *on)
{
    // Only these exact lower-case words count; *on is left unchanged for any other word.
    if (word == QLatin1String("on"))
        *on = true;
    else if (word == QLatin1String("off"))
        *on = false;
    else
        return false;
    return true;
}

DriverControl::Reply DriverControl::failure(const QString &error)
{
    // Handlers return a default-built Reply on success and this one on any refusal.
    Reply reply;
    reply.ok = false;
    reply.error = error;
    return reply;
}

bool DriverControl::knows(const QString &command)
{
    // Has to name the same commands that execute handles.
    return switches.contains(command) || command == QLatin1String("model") || command == QLatin1String("refuse")
           || command == QLatin1String("set") || command == QLatin1String("dump") || command == QLatin1String("tail")
           || command == QLatin1String("forget") || command == QLatin1String("corrupt")
           || command == QLatin1String("checksum");
}

DriverControl::Reply DriverControl::execute(SimulatedDriver &driver, const QStringList &words)
{
    // With no words at all this is an empty string, which ends as an unknown command.
    const QString command = words.value(0);
    if (switches.contains(command))
        return setSwitch(driver, words);
    if (command == QLatin1String("refuse"))
        return setRefusal(driver, words);
    if (command == QLatin1String("forget"))
        return setForgetting(driver, words);
    if (command == QLatin1String("corrupt"))
        return setCorruption(driver, words);
    if (command == QLatin1String("model")) {
        if (words.size() != 2)
            return failure(QStringLiteral("model takes one code"));
        // model sets the value modelCode, so the driver's setValue checks the code.
        return setValue(driver, QStringLiteral("modelCode"), words.at(1));
    }
    if (command == QLatin1String("set")) {
        if (words.size() != 3)
            return failure(QStringLiteral("set takes a name and a value"));
        return setValue(driver, words.at(1), words.at(2));
    }
    if (command == QLatin1String("dump"))
        return dump(driver);
    if (command == QLatin1String("tail"))
        return setTail(driver, words);
    if (command == QLatin1String("checksum"))
        return setChecksum(driver, words);
    return failure(QStringLiteral("unknown command %1").arg(command));
}

DriverControl::Reply DriverControl::setSwitch(SimulatedDriver &driver, const QStringList &words)
{
    bool on = false;
    if (words.size() != 2 || !parseSwitch(words.at(1), &on))
        return failure(QStringLiteral("%1 takes on or off").arg(words.first()));
    if (words.first() == QLatin1String("silent"))
        driver.setSilent(on);
    else if (words.first() == QLatin1String("garble"))
        driver.setGarbled(on);
    else
        driver.setTruncated(on);
    return Reply();
}

DriverControl::Reply DriverControl::setChecksum(SimulatedDriver &driver, const QStringList &words)
{
    static const QMap<QString, SimulatedDriver::Checksum> forms{
        {QStringLiteral("high"), SimulatedDriver::Checksum::HighFirst},
        {QStringLiteral("low"), SimulatedDriver::Checksum::LowFirst},
        {QStringLiteral("none"), SimulatedDriver::Checksum::None}};
    // Only high, low or none, matched exactly.
    if (words.size() != 2 || !forms.contains(words.at(1)))
        return failure(QStringLiteral("checksum takes high, low or none"));
    driver.setChecksum(forms.value(words.at(1)));
    return Reply();
}

DriverControl::Reply DriverControl::setRefusal(SimulatedDriver &driver, const QStringList &words)
{
    if (words.size() != 2)
        return failure(QStringLiteral("refuse takes all, none or a command code"));
    if (words.at(1) == QLatin1String("all")) {
        driver.refuseAll();
    } else if (words.at(1) == QLatin1String("none")) {
        driver.refuseNone();
    } else {
        // A negative code marks a word that is no command code.
        const int code = SimulatedDriver::commandCodeFrom(words.at(1));
        if (code < 0)
            return failure(QStringLiteral("refuse: %1 is not a command code").arg(words.at(1)));
        driver.refuseCode(code);
    }
    return Reply();
}

// forget all|none|<code>: writes acknowledged but not kept.
DriverControl::Reply DriverControl::setForgetting(SimulatedDriver &driver, const QStringList &words)
{
    if (words.size() != 2)
        return failure(QStringLiteral("forget takes all, none or a command code"));
    if (words.at(1) == QLatin1String("all")) {
        driver.forgetAll();
    } else if (words.at(1) == QLatin1String("none")) {
        driver.forgetNone();
    } else {
        const int code = SimulatedDriver::commandCodeFrom(words.at(1));
        if (code < 0)
            return failure(QStringLiteral("forget: %1 is not a command code").arg(words.at(1)));
        driver.forgetCode(code);
    }
    return Reply();
}

// corrupt none|all|<code> [times]: answers with a payload bit flipped and the true CRC.
DriverControl::Reply DriverControl::setCorruption(SimulatedDriver &driver, const QStringList &words)
{
    if (words.size() < 2 || words.size() > 3)
        return failure(QStringLiteral("corrupt takes none, all or a command code, and a count"));
    if (words.at(1) == QLatin1String("none")) {
        if (words.size() != 2)
            return failure(QStringLiteral("corrupt none takes no count"));
        driver.corruptNone();
        return Reply();
    }
    // all is passed on as code -1; a word that is neither all nor a command code is refused.
    const int code = words.at(1) == QLatin1String("all") ? -1 : SimulatedDriver::commandCodeFrom(words.at(1));
    if (code < 0 && words.at(1) != QLatin1String("all"))
        return failure(QStringLiteral("corrupt: %1 is not a command code").arg(words.at(1)));
    // Without a count, times stays -1 and is passed on as it is. A given count must be a whole
    // number of at least 1, so "corrupt all 0" is refused.
    int times = -1;
    if (words.size() == 3) {
        bool ok = false;
        times = words.at(2).toInt(&ok);
        if (!ok || times < 1)
            return failure(QStringLiteral("corrupt: %1 is not a count").arg(words.at(2)));
    }
    driver.corruptAnswers(code, times);
    return Reply();
}

// tail <hex>|off: bytes the driver sends after every answer.
DriverControl::Reply DriverControl::setTail(SimulatedDriver &driver, const QStringList &words)
{
    if (words.size() != 2)
        return failure(QStringLiteral("tail takes off or the bytes in hexadecimal"));
    if (words.at(1) == QLatin1String("off")) {
        // An empty tail means no extra bytes after answers.
        driver.setTail(QByteArray());
        return Reply();
    }
    // The bytes are turned back into hex and compared with the word in lower case, so any word
    // that does not come back unchanged is refused, such as odd-length or non-hex text; "0A1B"
    // passes as "0a1b".
    const QByteArray bytes = QByteArray::fromHex(words.at(1).toLatin1());
    if (bytes.isEmpty() || bytes.toHex() != words.at(1).toLower().toLatin1())
        return failure(QStringLiteral("tail: %1 is not hexadecimal bytes").arg(words.at(1)));
    driver.setTail(bytes);
    return Reply();
}

DriverControl::Reply DriverControl::setValue(SimulatedDriver &driver, const QString &name, const QString &value)
{
    QString error;
    // The driver's own error text is passed on unchanged.
    if (!driver.setValue(name, value, &error))
        return failure(error);
    return Reply();
}

DriverControl::Reply DriverControl::dump(const SimulatedDriver &driver)
{
    Reply reply;
    // first is the name and second the value, one line per pair, in the order the driver's dump
    // gives them.
    for (const auto &value : driver.dump())
        reply.lines.append(QStringLiteral("%1=%2").arg(value.first, value.second));
    return reply;
}
