// Maps the forms' font families to a free geometric sans when they are not installed.
#pragma once

class FontFallback
{
public:
    // "Futura" and "Futura Md BT" fall back to URW Gothic (then TeX Gyre Adventor,
    // then the system sans), slightly condensed, so the forms keep their geometric
    // look and their texts fit on any machine. Call once the application exists.
    static void install();
};
