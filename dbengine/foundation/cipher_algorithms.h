// The encryption algorithms a database names by id (stored in its file), and the coding of
// a buffer with a password under one of them: a cipher of the id's class, keyed from the
// password through the id's hash with the cipher's fixed initial vector, codes the buffer
// in place in chaining mode 0, so every buffer is coded from the same starting state.
#pragma once

#include <memory>

#include "dbengine/foundation/cipher.h"

// TABSEncryptionAlgorithm, one byte.
enum TABSEncryptionAlgorithm : Byte {
  eaRijndael_128 = 0,
  eaRijndael_256 = 1,
  eaDES_Single = 2,
  eaDES_Triple = 3,
  eaBlowfish = 4,
  eaTwofish_128 = 5,
  eaTwofish_256 = 6,
  eaSquare = 7,
};

struct TCipherAlgorithm {
  const char* Name;                                                    // "Rijndael_128"
  std::shared_ptr<TCipher> (*Create)();                                // a keyless cipher of the class
  const THashClass& (*HashClass)();                                    // the key set-up's hash
};

// The algorithm of id, or nullptr for an id outside 0..7.
const TCipherAlgorithm* FindCipherAlgorithm(Byte id);

// A cipher of id's class keyed from password as the database pages are. Raises
// ECipherException 1 for an unknown id. The cipher is created without the password: keying
// it there, through the default THash_RipeMD256, would be undone at once, since the key
// set-up with the id's hash wipes every area first.
std::shared_ptr<TCipher> CreateAlgorithmCipher(Byte id, const AnsiString& password);

// Codes size bytes of buffer in place with password under algorithm id, exactly as a fresh
// CreateAlgorithmCipher object would. The keyed ciphers of the last few (id, password)
// pairs are kept per thread, so a run of pages pays for one key set-up instead of one per
// buffer; the bytes are those of a fresh object, since every use starts from the chaining
// reset to the fixed initial vector. An unknown id
// leaves the buffer as it is. Raises what the cipher raises.
void EncryptWithAlgorithm(Byte id, const AnsiString& password, void* buffer, Integer size);
void DecryptWithAlgorithm(Byte id, const AnsiString& password, void* buffer, Integer size);
