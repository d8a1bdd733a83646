#pragma once

#include <QString>

namespace norvane {

// The fixed texts of the About window, kept together so that the credits are
// changed in one place.
struct AboutTexts {
    static QString Title();
    static QString Holder();
    static QString Rights();
    static QString AuthorTag();
    static QString Homepage();
    static QString Mail();
    static QString Disclaimer();
    // The notice that the program is free software, with a link that shows
    // the licence.
    static QString LicenceNotice();
};

// "Version 0.2    (11 July 2017)", from the program's version and release date.
QString VersionLine();

}  // namespace norvane
