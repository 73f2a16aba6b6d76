#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace qb::test {

// An Ed25519 key pair made for one test run, standing in for the release key.
struct SigningKey {
    QByteArray publicKey; // raw 32 bytes
    QByteArray privateKey; // raw 32 bytes
    static SigningKey generate();
    // The signature over `data`, base64 as a manifest carries it.
    QString sign(const QByteArray &data) const;
};

// One entry of a generated archive: a file with its mode, or a folder.
struct ArchiveEntry {
    QByteArray name;
    QByteArray data;
    int mode = 0644;
    bool folder = false;
};

// A gzip-compressed tar holding `entries` exactly as named (also names that escape).
QByteArray tarGz(const QList<ArchiveEntry> &entries);
// `data` compressed as one gzip stream.
QByteArray gzip(const QByteArray &data);

// A stand-in program: `--version` prints `version`; otherwise it marks "started" beside its
// own folder (bin/../started) and ends.
QByteArray programScript(const QString &version);

// A release archive as the update host serves it: "quillbrook/bin/Quillbrook" answering
// `version`, a plug-in and a readme.
QByteArray releaseArchive(const QString &version);

} // namespace qb::test
