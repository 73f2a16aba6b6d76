#pragma once

#include <QFileIconProvider>

namespace qb {

// The icon provider of the program's file dialogs: Qt's icons, and each file's type described
// in the interface language (Qt's own describes it in the system's). Qt's file model asks it
// from its listing thread, and again for every listed file when it is told the language changed.
class FileTypeDescriber final : public QFileIconProvider
{
public:
    // One for every dialog, living as long as the process: the models' listing threads use it.
    static FileTypeDescriber &shared();

    QString type(const QFileInfo &info) const override;
};

} // namespace qb
