#pragma once

#include "core/files/file_io.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// libcrypto's digest state, kept out of the core's headers.
struct evp_md_ctx_st;

// SHA-256 through libcrypto, which uses the processor's SHA instructions where it has them. A
// digest is its 32 raw bytes. A libcrypto that cannot compute one (out of memory, no provider for
// it) ends the program: no digest is ever made up.
namespace lumivu
{

inline constexpr qsizetype kSha256Size = 32;

// The digest of bytes in one call, with no pending-event pass: cheap enough to be called for every
// small block.
QByteArray Sha256Of(QByteArrayView bytes);

// The digest of bytes, fed in pieces of file_primitives::kPiece with a pending-event pass after
// each.
QByteArray Sha256Of(const QByteArray &bytes, const PendingPass &pendingPass = {});

// A digest of bytes added in any number of pieces.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void add(QByteArrayView bytes);
    // The digest of everything added; nothing is added after it.
    QByteArray result();

private:
    evp_md_ctx_st *m_context;
    QByteArray m_result;
};

} // namespace lumivu
