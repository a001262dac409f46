// Progress on standard error: a bar that redraws itself on a terminal, plain lines otherwise,
// so standard output carries only results and can be piped.
#pragma once

#include <QString>

class Progress
{
public:
    Progress();
    // --quiet: no progress at all, results and errors only.
    static void setQuiet(bool quiet);
    void step(int value, int maximum, const QString &label);
    void line(const QString &text);
    void finish();

private:
    static bool quiet;
    bool terminal;
    bool barShown = false;
};
