#include "records/CsvExport.h"

#include <QSaveFile>

namespace {
const QString lineEnd = QStringLiteral("\r\n");

QString quotedIfNeeded(const QString &text)
{
    if (!text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

// Tab and carriage return count too: spreadsheets skip them before reading a formula.
bool startsLikeAFormula(const QString &text)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    return !text.isEmpty() && formulaStarts.contains(text.front());
}

QString numberField(qint64 value)
{
    return value < 0 ? QString() : QString::number(value);
}
}

QStringList CsvExport::header()
{
    return {QStringLiteral("id"),           QStringLiteral("uid"),
            QStringLiteral("time"),         QStringLiteral("station"),
            QStringLiteral("operator"),     QStringLiteral("interface"),
            QStringLiteral("tool_serial"),  QStringLiteral("model_code"),
            QStringLiteral("model_name"),   QStringLiteral("action"),
            QStringLiteral("result"),       QStringLiteral("attempts"),
            QStringLiteral("settings_written"), QStringLiteral("values_read_back"),
            QStringLiteral("fw_version"),   QStringLiteral("led_module_hours"),
            QStringLiteral("driver_hours"), QStringLiteral("app_version"),
            QStringLiteral("reason")};
}

QString CsvExport::textField(const QString &text)
{
    return quotedIfNeeded(startsLikeAFormula(text) ? QLatin1Char('\'') + text : text);
}

QString CsvExport::line(const RunRecord &run)
{
    const QStringList fields{QString::number(run.id),
                             textField(run.uid),
                             textField(RunRecord::timeText(run.time)),
                             textField(run.station),
                             textField(run.operatorName),
                             textField(run.interface),
                             textField(run.toolSerial),
                             numberField(run.modelCode),
                             textField(run.modelName),
                             textField(run.action),
                             textField(run.result),
                             QString::number(run.attempts),
                             textField(run.settingsWritten),
                             textField(run.valuesReadBack),
                             numberField(run.fwVersion),
                             numberField(run.ledModuleHours),
                             numberField(run.driverHours),
                             textField(run.appVersion),
                             textField(run.reason)};
    return fields.join(QLatin1Char(','));
}

QByteArray CsvExport::document(const QVector<RunRecord> &runs)
{
    QString text = header().join(QLatin1Char(',')) + lineEnd;
    for (const RunRecord &run : runs)
        text += line(run) + lineEnd;
    return text.toUtf8();
}

bool CsvExport::write(const QString &path, const QVector<RunRecord> &runs, QString *errorText)
{
    QSaveFile file(path);
    const QByteArray content = document(runs);
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit())
        return true;
    if (errorText)
        *errorText = file.errorString();
    return false;
}
