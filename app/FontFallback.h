// Maps the forms' font families to a free geometric sans when they are not installed.
#pragma once

class FontFallback
{
public:
    // "Futura" and "Futura Md BT" fall back to URW Gothic (then TeX Gyre Adventor,
    // then the system sans) so the forms keep their geometric look on any machine.
    static void install();
};
