// The PostgreSQL server the test command starts for the record's server tests
// (scripts/test-postgres.sh): where it is, from the test run's environment, and halting and
// resuming it for an outage.
#pragma once

#include "records/RecordSettings.h"

#include <QString>

class TestServer
{
public:
    // The test command started one (LEDCONFIG_TEST_PG_* are set).
    static bool isSet();
    // A record on the server, with file as the station's own file.
    static RecordSettings settings(const QString &file);
    // Stops the server, keeping its data; resume() starts it again on the same port.
    static bool halt(QString *output);
    static bool resume(QString *output);

private:
    static bool control(const QString &command, QString *output);
};
