#pragma once

#include "AppLanguage.h"

#include <QObject>
#include <QString>
#include <QTranslator>
#include <memory>
#include <optional>

namespace qb {

// Qt's own texts (file choosers, standard buttons, its network and dialog messages) in the
// interface language: the distribution's catalogue for that language ("qtbase_<code>.qm" in Qt's
// translations folder, Debian's qt6-translations-l10n), else our own catalogue of the texts the
// program shows (Vietnamese, which the distribution lacks), installed while it is the language
// and swapped when the language changes. A language without either leaves Qt's English.
class QtOwnTexts final : public QObject
{
    Q_OBJECT
public:
    // `folder` empty: Qt's own translations folder.
    explicit QtOwnTexts(QString folder = {}, QObject *parent = nullptr);
    ~QtOwnTexts() override;

    // Whether a catalogue for the language of the moment is installed.
    bool isInstalled() const { return m_translator != nullptr; }

private:
    void apply(AppLanguage language);
    std::unique_ptr<QTranslator> catalogueFor(AppLanguage language) const;

    QString m_folder;
    std::optional<AppLanguage> m_applied;
    std::unique_ptr<QTranslator> m_translator;
};

} // namespace qb
