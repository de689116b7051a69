#pragma once
// The camera programs' command line: a parameter equal, without regard to
// case, to "options", "-options" or "--options" asks for the Options sheet
// before anything else; the first plain parameter names a configuration file
// to load. Other parameters starting with "-" are flags the programs do not
// use and are passed over.

#include <QString>
#include <QStringList>

struct KvCommandLine {
    bool m_bOptions = false;
    QString m_sFileName;

    static KvCommandLine Parse(const QStringList& args);
};
