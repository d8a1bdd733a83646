/*
 * Gives the About window its fixed strings as literals and builds the version line from the
 * program's version constants.
 */
#include "about_texts.h"

#include "decoder/version.h"

namespace norvane {

QString AboutTexts::Title() { return QStringLiteral("Norvane Telemetry Decoder"); }

QString AboutTexts::Holder() { return QStringLiteral("(c) 2016 - 2017 by Tamrel"); }

QString AboutTexts::Rights() { return QStringLiteral("Free for amateur radio use."); }

QString AboutTexts::AuthorTag() { return QStringLiteral("Tamrel"); }

QString AboutTexts::Homepage() { return QStringLiteral("tamrel.example.org"); }

QString AboutTexts::Mail() { return QStringLiteral("tamrel@example.org"); }

QString AboutTexts::Disclaimer()
{
    // Adjacent literals join into one string at compile time; the window's label wraps it.
    return QStringLiteral(
        "NORVANE TELEMETRY DECODER COMES WITH NO WARRANTY WHATSOEVER. IT IS GIVEN OUT FREE OF CHARGE IN THE HOPE "
        "THAT RADIO AMATEURS FIND IT HELPFUL, BUT NOTHING IS PROMISED ABOUT ITS CORRECTNESS, ITS FITNESS FOR ANY "
        "TASK OR THE ACCURACY OF THE VALUES IT SHOWS. YOU USE IT ENTIRELY AT YOUR OWN RISK. THE AUTHOR ACCEPTS NO "
        "LIABILITY FOR ANY LOSS OR DAMAGE OF ANY SORT, TO DATA, EQUIPMENT OR OTHERWISE, THAT ARISES FROM USING THIS "
        "PROGRAM, FROM BEING UNABLE TO USE IT OR FROM TRUSTING ITS OUTPUT.");
}

QString AboutTexts::LicenceNotice()
{
    // The link target is only a marker: the About window's handler ignores it and opens the
    // licence text.
    return QStringLiteral("Free software under the <a href=\"licence\">GPL 3 or later</a>, no warranty");
}

QString VersionLine()
{
    // fromLatin1 reads the version constants as Latin-1; four spaces set the release date off from
    // the version number.
    return QStringLiteral("Version ") + QString::fromLatin1(kVersion) + QStringLiteral("    (") +
           QString::fromLatin1(kReleaseDate) + QStringLiteral(")");
}

}  // namespace norvane
