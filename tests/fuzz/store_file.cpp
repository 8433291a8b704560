// save.db holding any bytes at all: the store opens (the damaged file moved aside, never
// lost), reads, writes and closes, and a value written reads back.
#include <cstdlib>

#include "engine/prefs.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    const auto file = fuzz::write_scratch_file("save.db", fuzz::text(data, size));
    engine::Prefs prefs;
    prefs.open(file);
    (void)prefs.get_int("TotalCoins");
    (void)prefs.get_float("SoundVolume");
    (void)prefs.get_string("OrvexId");
    prefs.set_int("TotalCoins", 1785);
    prefs.flush();
    if (prefs.get_int("TotalCoins") != 1785) std::abort();
    prefs.close();
    return 0;
}
