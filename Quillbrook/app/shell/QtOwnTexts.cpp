/*
 * Keeps at most one translator of its own installed, matching the interface language. apply() runs
 * once at construction and then on each language signal; catalogueFor() picks the catalogue, which
 * stays owned here until it is swapped or this object goes.
 */
#include "QtOwnTexts.h"

#include "Loc.h"
#include "QtTextCatalogue.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace qb {

QtOwnTexts::QtOwnTexts(QString folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : std::move(folder))
{
    // m_applied is still empty here, so this first call is never skipped.
    apply(Loc::shared().language());
    connect(&Loc::shared(), &Loc::languageChanged, this, &QtOwnTexts::apply);
}

QtOwnTexts::~QtOwnTexts()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

void QtOwnTexts::apply(AppLanguage language)
{
    // Every assignment of the language is announced; only a real change swaps the catalogue.
    if (m_applied == language)
        return;
    m_applied = language;
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    m_translator = catalogueFor(language);
    if (m_translator)
        QCoreApplication::installTranslator(m_translator.get());
}

std::unique_ptr<QTranslator> QtOwnTexts::catalogueFor(AppLanguage language) const
{
    auto distributed = std::make_unique<QTranslator>();
    if (distributed->load(QStringLiteral("qtbase_") + rawValue(language), m_folder))
        return distributed;
    auto own = std::make_unique<QtTextCatalogue>();
    if (own->load(language))
        return own;
    // Null leaves no translator installed, and isInstalled() then says false.
    return nullptr;
}

} // namespace qb

#include "moc_QtOwnTexts.cpp"
