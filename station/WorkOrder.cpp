/*
 * Checks work orders and finds recipe files for part numbers. open checks the number and the
 * quantity, reads the profile's bytes for the hash, loads the profile through ProfileFile, and
 * only then fills the order. recipeOfPart maps a part number to one file in the recipe folder and
 * refuses any name or link that leads outside it. Both return false with a one-line error.
 */
#include "station/WorkOrder.h"

#include "files/ProfileFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
// What a work order number may be: printable, on one line, as a label and a record show it.
bool isPlainNumber(const QString &number)
{
    // One to 40 characters, the first a letter or digit, so a number cannot start with a dot,
    // slash or dash.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._/-]{0,39}$"));
    return plain.match(number).hasMatch();
}

// A part number that is one file name in the folder and nothing else: no separator, no ".."
// and no hidden file.
bool isPlainPartNumber(const QString &partNumber)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$"));
    // The pattern alone lets a name such as a..b through; the extra test refuses ".." wherever it
    // stands.
    return plain.match(partNumber).hasMatch() && !partNumber.contains(QLatin1String(".."));
}
}

bool WorkOrder::recipeOfPart(const QString &folder, const QString &partNumber, QString *path, QString *error)
{
    if (!isPlainPartNumber(partNumber)) {
        *error = QStringLiteral("The part number \"%1\" cannot name a recipe: it takes 1 to 64 letters, digits and "
                                ". _ -, the first a letter or digit, and no \"..\"")
                     .arg(partNumber);
        return false;
    }
    if (folder.isEmpty()) {
        *error = QStringLiteral("No recipe folder is set (the setting station/recipeFolder): the recipe of part "
                                "number %1 cannot be looked for")
                     .arg(partNumber);
        return false;
    }
    const QDir recipes(folder);
    const QString file = recipes.absoluteFilePath(partNumber + QLatin1Char('.') + ProfileFile::extension());
    // In the folder itself, also where a link leads.
    const QFileInfo info(file);
    // canonicalFilePath resolves links, so a recipe that is a link to a file in another folder is
    // refused even though its name sits in the recipe folder; isFile is false for a missing file
    // or a directory.
    if (!info.isFile()
        || QFileInfo(info.canonicalFilePath()).absolutePath() != QFileInfo(recipes.canonicalPath()).absoluteFilePath()) {
        *error = QStringLiteral("No recipe for part number %1: %2 is not there").arg(partNumber, file);
        return false;
    }
    *path = file;
    return true;
}

QString WorkOrder::hashOf(const QByteArray &recipe)
{
    // Lower-case hex of the SHA-256, 64 characters.
    return QString::fromLatin1(QCryptographicHash::hash(recipe, QCryptographicHash::Sha256).toHex());
}

bool WorkOrder::open(const QString &number, const QString &profilePath, int quantity, WorkOrder *order,
                     QString *error)
{
    if (number.isEmpty()) {
        *error = QStringLiteral("The work order number is empty: it takes 1 to 40 letters, digits and . _ / -");
        return false;
    }
    if (!isPlainNumber(number)) {
        *error = QStringLiteral("\"%1\" is not a work order number: it takes 1 to 40 letters, digits and . _ / -, "
                                "the first a letter or digit").arg(number);
        return false;
    }
    if (quantity < 1) {
        *error = QStringLiteral("A work order makes 1 unit or more, not %1").arg(quantity);
        return false;
    }
    QFile file(profilePath);
    if (!file.open(QIODevice::ReadOnly)) {
        // No path (none chosen in the window) leaves no gap before the colon.
        *error = QStringLiteral("Cannot read the profile%1: %2")
                     .arg(profilePath.isEmpty() ? QString() : QLatin1Char(' ') + profilePath, file.errorString());
        return false;
    }
    // Reading one byte past the limit tells an oversize file apart from one exactly at the limit:
    // with a limit of N, getting N+1 bytes means too large.
    const QByteArray recipe = file.read(ProfileFile::largestBytes + 1);
    Profile profile;
    int parts = 0;
    QString readError;
    // load is given the path, not these bytes; a failed load and an oversize read give the same
    // one-line refusal.
    if (ProfileFile::load(profilePath, &profile, &parts, &readError) != ProfileFile::LoadResult::Loaded
        || recipe.size() > ProfileFile::largestBytes) {
        *error = QStringLiteral("%1 is not a profile").arg(profilePath);
        return false;
    }
    // The order is written only after every check passes, so a refused open leaves *order as it
    // was.
    order->number = number;
    order->profilePath = profilePath;
    order->recipe = recipe;
    order->recipeHash = hashOf(recipe);
    order->profile = profile;
    order->quantity = quantity;
    return true;
}
