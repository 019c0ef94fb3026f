#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Korvane.Cli/platform/PrefaultAhead.h"

using Korvane::Cli::Platform::PrefaultAhead;

namespace {

// Fresh memory that no one has touched, unmapped again at the end.
struct FreshMemory {
    explicit FreshMemory(std::size_t bytes)
        : size(bytes),
          data(static_cast<char*>(
              ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {}
    ~FreshMemory() { ::munmap(data, size); }
    FreshMemory(const FreshMemory&) = delete;
    FreshMemory& operator=(const FreshMemory&) = delete;

    // The offset past the last page that is mapped in, or 0.
    std::size_t MappedEnd() const {
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        std::vector<unsigned char> resident((size + page - 1) / page);
        if (::mincore(data, size, resident.data()) != 0) return size;
        for (std::size_t i = resident.size(); i > 0; --i)
            if (resident[i - 1] & 1) return i * page;
        return 0;
    }

    std::size_t size;
    char* data;
};

constexpr std::size_t Step = 2 * 1024 * 1024;  // as far as one mapping reaches past the lead

}  // namespace

TEST(PrefaultAhead, MapsInNoFurtherThanItsLeadAheadOfWhatIsFilled) {
    // A buffer announced far larger than what arrives costs no more than the lead.
    FreshMemory memory(4 * PrefaultAhead::Lead);
    ASSERT_NE(memory.data, MAP_FAILED);
    PrefaultAhead prefault(memory.data, memory.size);
    memory.data[0] = 1;
    prefault.Filled(1);
    // Watched as it reaches its lead and for a while after: it stops there.
    std::size_t mapped = 0;
    for (int look = 0; look < 5000 && mapped < PrefaultAhead::Lead; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        mapped = memory.MappedEnd();
    }
    EXPECT_GE(mapped, PrefaultAhead::Lead);
    for (int look = 0; look < 50; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_LE(memory.MappedEnd(), PrefaultAhead::Lead + Step);
    }
}

TEST(PrefaultAhead, LeavesWhatIsWrittenAsItIs) {
    FreshMemory memory(PrefaultAhead::Lead + 3 * Step + 123);
    ASSERT_NE(memory.data, MAP_FAILED);
    {
        PrefaultAhead prefault(memory.data, memory.size);
        for (std::size_t at = 0; at < memory.size; ++at) {
            memory.data[at] = static_cast<char>(at * 7 % 251);
            if (at % 65536 == 0) prefault.Filled(at + 1);
        }
    }
    std::size_t wrong = 0;
    for (std::size_t at = 0; at < memory.size; ++at)
        wrong += memory.data[at] != static_cast<char>(at * 7 % 251);
    EXPECT_EQ(wrong, 0u);
}
