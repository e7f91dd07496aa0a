/*
** files/codecs/syscrypto_init.cpp
** The cryptography start-up step: seeds the C library's generator with
** the time, and starts OpenSSL with its error texts, ciphers and digests,
** once however often the step is reached.
*/
#include "files/files_entries.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <ctime>
#include <mutex>

void syscrypto_init() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::srand(unsigned(std::time(nullptr)));
        OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_ADD_ALL_CIPHERS |
                                OPENSSL_INIT_ADD_ALL_DIGESTS,
                            nullptr);
    });
}
