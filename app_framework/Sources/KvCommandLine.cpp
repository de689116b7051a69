/*
 * Parses program arguments: "options", "-options" or "--options", in any case, sets m_bOptions,
 * and the first argument that does not start with '-' becomes the file name; later such arguments
 * are ignored.
 */
#include "KvCommandLine.h"

KvCommandLine KvCommandLine::Parse(const QStringList& args) {
    KvCommandLine line;
    for (const QString& arg : args) {
        if (arg.compare(QLatin1String("options"), Qt::CaseInsensitive) == 0 ||
            arg.compare(QLatin1String("-options"), Qt::CaseInsensitive) == 0 ||
            arg.compare(QLatin1String("--options"), Qt::CaseInsensitive) == 0) {
            line.m_bOptions = true;
        } else if (!arg.startsWith(QLatin1Char('-')) && line.m_sFileName.isEmpty()) {
            line.m_sFileName = arg;
        }
    }
    return line;
}
