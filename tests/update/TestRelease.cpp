/*
 * Makes the release material for the tests in memory: Ed25519 keys and signatures through OpenSSL,
 * archives through libarchive. Both archive writers send their output through one callback into a
 * QByteArray. releaseArchive() puts the script from programScript() into the list it gives to
 * tarGz(). A signature covers exactly the bytes passed to sign(), so one for an archive has to be
 * made over the finished, compressed bytes.
 */
#include "TestRelease.h"

#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <openssl/evp.h>

namespace qb::test {
namespace {

struct KeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};

// libarchive hands back the pointer given to archive_write_open, here the output array, which must
// live until the writer is freed. Returning the full size tells it that the whole block was taken.
la_ssize_t appendToBuffer(struct archive *, void *buffer, const void *data, size_t size)
{
    static_cast<QByteArray *>(buffer)->append(static_cast<const char *>(data), qsizetype(size));
    return la_ssize_t(size);
}

} // namespace

SigningKey SigningKey::generate()
{
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    SigningKey out;
    size_t length = 32;
    out.publicKey.resize(32);
    out.privateKey.resize(32);
    EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(out.publicKey.data()), &length);
    // The length goes in as the room available and comes back as the bytes written, so it is set
    // again before the second call.
    length = 32;
    EVP_PKEY_get_raw_private_key(key.get(), reinterpret_cast<unsigned char *>(out.privateKey.data()), &length);
    return out;
}

QString SigningKey::sign(const QByteArray &data) const
{
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_new_raw_private_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(privateKey.constData()), 32));
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    // An Ed25519 signature is 64 bytes, which become 88 characters of base64.
    QByteArray signature(64, '\0');
    size_t length = 64;
    // No digest is named because Ed25519 does its own hashing; it takes the message in one call,
    // so there is no update step.
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key.get());
    EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &length,
                   reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
    EVP_MD_CTX_free(context);
    return QString::fromLatin1(signature.toBase64());
}

QByteArray tarGz(const QList<ArchiveEntry> &entries)
{
    QByteArray out;
    struct archive *writer = archive_write_new();
    archive_write_set_format_pax_restricted(writer);
    archive_write_add_filter_gzip(writer);
    archive_write_open(writer, &out, nullptr, appendToBuffer, nullptr);
    for (const ArchiveEntry &item : entries) {
        struct archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.constData());
        archive_entry_set_filetype(entry, item.folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, item.folder ? 0755 : item.mode);
        // The size is part of the tar header and so has to be known before the data is written. A
        // folder has none, whatever its entry holds.
        archive_entry_set_size(entry, item.folder ? 0 : item.data.size());
        archive_entry_set_mtime(entry, 1700000000, 0);
        archive_write_header(writer, entry);
        if (!item.folder)
            archive_write_data(writer, item.data.constData(), size_t(item.data.size()));
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive and flushes the compressor; until then `out` is
    // incomplete.
    archive_write_close(writer);
    archive_write_free(writer);
    return out;
}

QByteArray gzip(const QByteArray &data)
{
    QByteArray out;
    struct archive *writer = archive_write_new();
    // The raw format adds no header of its own and takes a single regular file, so the result is
    // just the compressed data.
    archive_write_set_format_raw(writer);
    archive_write_add_filter_gzip(writer);
    archive_write_open(writer, &out, nullptr, appendToBuffer, nullptr);
    struct archive_entry *entry = archive_entry_new();
    archive_entry_set_pathname(entry, "body");
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_size(entry, data.size());
    archive_write_header(writer, entry);
    // One write may take less than it was offered, so the loop goes on from the first byte not yet
    // taken.
    for (qsizetype done = 0; done < data.size();) {
        const la_ssize_t written = archive_write_data(writer, data.constData() + done, size_t(data.size() - done));
        if (written <= 0)
            break;
        done += written;
    }
    archive_entry_free(entry);
    archive_write_close(writer);
    archive_write_free(writer);
    return out;
}

QByteArray programScript(const QString &version)
{
    // The version lands in the shell text without quotes, so it must hold no spaces or shell
    // characters. The mark is found from $0, not from the folder the script is run in.
    return "#!/bin/sh\n"
           "if [ \"$1\" = --version ]; then echo "
        + version.toUtf8()
        + "; exit 0; fi\n"
          "touch \"$(dirname \"$0\")/../started\"\n";
}

QByteArray releaseArchive(const QString &version)
{
    return tarGz({
        {"quillbrook/", {}, 0755, true},
        {"quillbrook/bin/", {}, 0755, true},
        {"quillbrook/bin/Quillbrook", programScript(version), 0755},
        {"quillbrook/bin/PlugIns/Lanternglass.appex/Lanternglass", "#!/bin/sh\n", 0755},
        {"quillbrook/README", "Quillbrook " + version.toUtf8() + "\n"},
    });
}

} // namespace qb::test
