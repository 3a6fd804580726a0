/*
 * Computes SHA-256 through libcrypto's digest interface. One algorithm object is fetched once for
 * the whole process and shared by every digest. One-shot digests use a context kept for each
 * thread, and a Sha256 object owns its own context for digests fed in pieces. Every libcrypto
 * failure ends the program through Unavailable, so no caller ever receives a partial or empty
 * digest.
 */
#include "core/files/sha256.h"

#include "core/files/file_primitives.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace lumivu
{

namespace
{

[[noreturn]] void Unavailable()
{
    qFatal("libcrypto could not compute a SHA-256 digest");
}

// Looked up among libcrypto's providers once: the look-up costs more than the digest of a small
// block.
const EVP_MD *Algorithm()
{
    static const std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> algorithm(
        EVP_MD_fetch(nullptr, "SHA256", nullptr), &EVP_MD_free);
    if (!algorithm)
        Unavailable();
    return algorithm.get();
}

// Deleter for the thread-local context of the one-shot digest, so each thread's context is freed
// when that thread ends.
struct ContextFree {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

unsigned char *Out(QByteArray &digest)
{
    return reinterpret_cast<unsigned char *>(digest.data());
}

} // namespace

QByteArray Sha256Of(QByteArrayView bytes)
{
    // One state for each thread, started again for every digest: no allocation but the result's.
    thread_local const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    QByteArray digest(kSha256Size, Qt::Uninitialized);
    // The init call resets the context each time, so a digest made earlier on the same thread
    // leaves nothing in this one.
    if (!context || EVP_DigestInit_ex2(context.get(), Algorithm(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), bytes.data(), size_t(bytes.size())) != 1 ||
        EVP_DigestFinal_ex(context.get(), Out(digest), nullptr) != 1)
        Unavailable();
    return digest;
}

QByteArray Sha256Of(const QByteArray &bytes, const PendingPass &pendingPass)
{
    Sha256 digest;
    // For empty bytes the loop never runs: pendingPass is never called and the result is the
    // digest of no input.
    for (qsizetype at = 0; at < bytes.size(); at += file_primitives::kPiece) {
        digest.add(QByteArrayView(bytes.constData() + at,
                                  std::min<qsizetype>(bytes.size() - at, file_primitives::kPiece)));
        if (pendingPass)
            pendingPass();
    }
    return digest.result();
}

Sha256::Sha256() : m_context(EVP_MD_CTX_new())
{
    if (m_context == nullptr || EVP_DigestInit_ex2(m_context, Algorithm(), nullptr) != 1)
        Unavailable();
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(m_context);
}

void Sha256::add(QByteArrayView bytes)
{
    // Once result has run, the digest is final: any add after it trips this assertion.
    Q_ASSERT(m_result.isEmpty());
    if (EVP_DigestUpdate(m_context, bytes.data(), size_t(bytes.size())) != 1)
        Unavailable();
}

QByteArray Sha256::result()
{
    // The digest is finished once and cached, so a second call returns the same bytes rather than
    // finalizing the context again.
    if (m_result.isEmpty()) {
        m_result = QByteArray(kSha256Size, Qt::Uninitialized);
        if (EVP_DigestFinal_ex(m_context, Out(m_result), nullptr) != 1)
            Unavailable();
    }
    return m_result;
}

} // namespace lumivu
