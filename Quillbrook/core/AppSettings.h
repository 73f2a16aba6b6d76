#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <type_traits>

namespace qb {

class DefaultsStore;

// The enumerations among the settings, stored as their raw values.
enum class QSStartLocation { finder = 0, home = 1, global = 2 };
enum class TLThumbSize { small = 0, medium = 1, large = 2 };
enum class DSShakeSensitivity { low = 0, medium = 1, high = 2 };

// The main program's feature settings, one row per key in the table of AppSettings.cpp. Each is
// read once from the defaults store when the object is created; `setValue` writes it back at once.
class AppSettings final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppSettings)
public:
    // Every key has exactly one row in the settings table.
    enum class Key {
        qsTypeInFinder,
        qsIncludeSubfolders,
        qsSyncFinderSelection,
        qsFinderFollowsPanel,
        qsPanelFollowsFinder,
        qsStartLocation,
        qsMaxResults,
        qsAutoRescanHours,
        tlPreviewEnabled,
        tlSwitcherEnabled,
        tlPeekEnabled,
        tlHoverDelay,
        tlThumbSize,
        bkEnabled,
        bkExtendedDetection,
        bkCoveredEnabled,
        bkHoverEnabled,
        dsEnabled,
        dsShakeEnabled,
        dsShakeSensitivity,
        dsStatusItemDrop,
        dsRemoveAfterDragOut,
        dsAdvancedMode,
        dsMoveMode,
        dsCloseWhenEmpty,
        dnEnabled,
        dnRevealResult,
        dnShowHUD,
        dnJPEGQuality,
        dnArchiveFormat,
        dnArchiveMethod,
        dnArchiveSplitOn,
        dnArchiveSplitValue,
        dnArchiveSplitUnit,
        dnDisabledPresets,
    };
    Q_ENUM(Key)

    // How a value is kept: bool, qint64, double, QString, QStringList. A choice is the qint64 raw
    // value of an enumeration whose raw values run from 0 to `choices - 1`.
    enum class Type { boolean, integer, real, text, textList, choice };

    struct Row {
        Key key;
        const char *name; // the name in the defaults file; existing files depend on it
        Type type;
        QVariant fallback; // read when the value is missing, of another type or not allowed
        int choices = 0;
    };
    static const QList<Row> &table();
    static const Row &row(Key key);

    static AppSettings &shared();
    // A store of its own for tests; the program uses the shared instance on the standard store.
    explicit AppSettings(DefaultsStore &store, QObject *parent = nullptr);

    // The value as read or last set; T is the row's type (qint64 for a choice's raw value).
    template<typename T> T value(Key key) const
    {
        const QVariant &value = m_values.at(int(key));
        Q_ASSERT((std::is_same_v<T, QVariant> || value.metaType() == QMetaType::fromType<T>()));
        return value.value<T>();
    }
    // Stores `value` under the key's name and emits `changed` when it differs from the current
    // one. Integers are taken for a real; a value of another type, or one the key does
    // not allow, is refused (false).
    bool setValue(Key key, const QVariant &value);
    template<typename E>
    requires std::is_enum_v<E>
    bool setValue(Key key, E choice) { return setValue(key, QVariant(qint64(choice))); }

    // Bound later as a 32-bit SQL limit: a stored 0, negative or huge value must not mean
    // "no limit" or overflow.
    qint64 qsMaxResults() const;
    // A stored raw value that names no choice reads as the row's default.
    QSStartLocation qsStartLocation() const { return choice<QSStartLocation>(Key::qsStartLocation); }
    TLThumbSize tlThumbSize() const { return choice<TLThumbSize>(Key::tlThumbSize); }
    DSShakeSensitivity dsShakeSensitivity() const { return choice<DSShakeSensitivity>(Key::dsShakeSensitivity); }

signals:
    void changed(qb::AppSettings::Key key);

private:
    template<typename E> E choice(Key key) const { return E(choiceRaw(key)); }
    qint64 choiceRaw(Key key) const;
    // The stored value when it is of the row's type and among its allowed values, else the default.
    QVariant read(const Row &row) const;
    QVariant readStored(const Row &row) const;
    void write(const Row &row, const QVariant &value);
    bool isStored(const Row &row, const QVariant &value) const;

    DefaultsStore &m_store;
    QList<QVariant> m_values; // by key
};

} // namespace qb
