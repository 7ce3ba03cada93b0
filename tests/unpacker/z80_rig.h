// A Z80 under libz80ex with 64K of plain memory, for running the unpacker's code in tests: the
// CODE file at its start address, one entry called with a return address that ends the run,
// the T-states counted, and every access checked against the ranges the call may touch. A disk
// stand-in serves the TR-DOS sector calls at #3D13 on a .trd image's bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vorlak::test {

struct Z80Range {
    std::uint32_t from = 0; // first address
    std::uint32_t to = 0;   // one past the last
    bool holds(std::uint32_t address) const { return address >= from && address < to; }
};

struct Z80Registers {
    std::uint16_t af = 0, bc = 0, de = 0, hl = 0, ix = 0, iy = 0x5C3A;
    std::uint16_t hlShadow = 0x2758; // what BASIC keeps there
};

struct Z80Outcome {
    bool returned = false; // the entry came back to its return address
    std::string fault;     // the first access outside its ranges, or why the run stopped
    std::uint64_t tstates = 0;
    Z80Registers registers; // on return
    std::uint32_t sectorCalls = 0;
    bool carry() const { return (registers.af & 1) != 0; }
    std::uint8_t a() const { return static_cast<std::uint8_t>(registers.af >> 8); }
};

class Z80Rig {
  public:
    // Memory all zero but for the CODE file at its start address.
    Z80Rig();
    Z80Rig(const Z80Rig&) = delete;
    Z80Rig& operator=(const Z80Rig&) = delete;
    ~Z80Rig();

    std::array<std::uint8_t, 65536> memory{};
    // Where the called code may read and write besides its own bytes (reads) and its stack.
    std::vector<Z80Range> readable;
    std::vector<Z80Range> writable;
    // The stack: the return address is pushed at stackTop - 2; the code may use the bytes
    // from stackTop - stackRoom up to stackTop.
    std::uint16_t stackTop = 0x0200;
    std::uint16_t stackRoom = 0x100;

    // A .trd image for the #3D13 stand-in; empty: any call of #3D13 is a fault.
    std::vector<std::uint8_t> disk;

    // Calls entry with the given registers; the run is a fault once it passes tstateLimit.
    Z80Outcome call(std::uint16_t entry, const Z80Registers& in, std::uint64_t tstateLimit);

    std::uint16_t codeStart() const;
    std::uint16_t codeEnd() const;

    // Used by the memory callbacks.
    std::uint8_t read(std::uint16_t address, bool fetch);
    void write(std::uint16_t address, std::uint8_t value);

  private:
    bool serveSectorCall(std::string& fault);
    struct Cpu;
    Cpu* cpu_;
    std::string fault_;
    std::uint32_t sectorCalls_ = 0;
};

} // namespace vorlak::test
