#pragma once

#include "AppSettings.h"
#include "ArchiveCompressor.h"
#include "ArchiveFormat.h"
#include "CompressMethod.h"

#include <QObject>
#include <QStringList>
#include <optional>

namespace qb {

class Engines;

// The choices of one open compression dialog: what to pack, the archive's name and folder,
// format, method, volumes and password. It fills itself from the items and the remembered
// "dn.archive*" settings, says whether the choices can be used, and gives the part size and
// password archive creation needs. GUI thread only; it knows nothing of windows.
class CompressDialogModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompressDialogModel)
public:
    // The smallest part of a split archive.
    static constexpr qint64 kMinimumPartBytes = ArchiveCompressor::minimumPartBytes;

    CompressDialogModel(const QStringList &paths, std::optional<ArchiveFormat> format, AppSettings &settings,
                        Engines &engines, QObject *parent = nullptr);

    const QStringList &paths() const { return m_paths; }
    QString name() const { return m_name; }
    QString destination() const { return m_destination; }
    ArchiveFormat format() const { return m_format; }
    CompressMethod method() const { return m_method; }
    bool splitOn() const { return m_splitOn; }
    double splitValue() const { return m_splitValue; }
    int splitUnit() const { return m_splitUnit; } // 1: gigabytes, anything else: megabytes
    bool passwordOn() const { return m_passwordOn; }
    QString password() const { return m_password; }
    QString confirm() const { return m_confirm; }
    bool showPassword() const { return m_showPassword; }
    bool encryptNames() const { return m_encryptNames; }

    void setName(const QString &name);
    void setDestination(const QString &folder);
    void setFormat(ArchiveFormat format);
    void setMethod(CompressMethod method);
    void setSplitOn(bool on);
    void setSplitValue(double value);
    void setSplitUnit(int unit);
    void setPasswordOn(bool on);
    void setPassword(const QString &password);
    void setConfirm(const QString &confirm);
    void setShowPassword(bool show);
    void setEncryptNames(bool encrypt);

    // The size of one part in bytes, or nothing when the archive is not split (or the size
    // cannot be one).
    std::optional<qint64> splitBytes() const;
    // The password creation must use, or nothing.
    std::optional<QString> effectivePassword() const;
    // Nothing when the choices can be used, otherwise the one message to show.
    std::optional<QString> validationMessage() const;
    // Whether the format's tool is there now (a fresh look at the detected tools).
    bool isFormatAvailable(ArchiveFormat format) const;
    Engines &engines() const { return m_engines; }
    // Stores format, method and split settings for the next dialog (never the name, folder or
    // password).
    void saveDefaults();

    // Zip, 7z, RAR and DMG take a password; the other formats ignore it.
    static bool takesPassword(ArchiveFormat format);
    // `name` without spaces, tabs and other space separators at either end (line ends stay).
    static QString trimmedName(const QString &name);
    // The name proposed for these items: one folder's own name, one file's name without its
    // last extension, or the folder that holds several ("Lưu trữ" for the root).
    static QString proposedName(const QStringList &paths, const QString &destination);

signals:
    void changed();

private:
    template<typename T> void assign(T &field, const T &value);

    QStringList m_paths;
    QString m_name;
    QString m_destination;
    ArchiveFormat m_format = ArchiveFormat::zip;
    CompressMethod m_method = CompressMethod::normal;
    bool m_splitOn = false;
    double m_splitValue = 100;
    int m_splitUnit = 0;
    bool m_passwordOn = false;
    QString m_password;
    QString m_confirm;
    bool m_showPassword = false;
    bool m_encryptNames = true;
    AppSettings &m_settings;
    Engines &m_engines;
};

} // namespace qb
