/*
 * Runs one routine of the unpacker at a time on an emulated Z80 and polices what it touches.
 * call() sets up registers and a stack, then steps the CPU; each step comes back through the
 * memory callbacks into read() and write(), which check the address and record the first breach in
 * fault_. That shared string ends the loop in call(). Sector calls are caught by program counter
 * and carried out in C++ on the disk bytes. Memory and disk keep their contents from one call() to
 * the next.
 */
#include "unpacker/z80_rig.h"

#include "unpacker/unpacker_code.h"

#include <cstdio>
#include <z80ex/z80ex.h>

namespace vorlak::test {

namespace {

// The address the entry returns to: in the ROM, where the code under test never goes.
constexpr std::uint16_t StopAddress = 0x3FF0;
// TR-DOS's entry for machine code, and the system variable its sector calls leave behind.
constexpr std::uint16_t TrdosEntry = 0x3D13;
constexpr std::uint16_t NextSectorVariable = 23796;

constexpr std::uint32_t SectorSize = 256;
constexpr std::uint32_t SectorsPerTrack = 16;

// At least four digits; the largest value passed here, 0x10000, gives "#10000", which fits in the
// buffer with its terminator.
std::string hex(std::uint32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "#%04X", value);
    return text;
}

// m1 is set only while an opcode is fetched, so operand bytes go through the check for data reads.
Z80EX_BYTE readMemory(Z80EX_CONTEXT*, Z80EX_WORD address, int m1, void* rig) {
    return static_cast<Z80Rig*>(rig)->read(address, m1 != 0);
}
void writeMemory(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* rig) {
    static_cast<Z80Rig*>(rig)->write(address, value);
}
// Ports have no range check: a read gives 0xFF, a write is dropped, and neither is a fault.
Z80EX_BYTE readPort(Z80EX_CONTEXT*, Z80EX_WORD, void*) {
    return 0xFF;
}
void writePort(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
Z80EX_BYTE readVector(Z80EX_CONTEXT*, void*) {
    return 0xFF;
}

} // namespace

struct Z80Rig::Cpu {
    Z80EX_CONTEXT* context;
};

// The context keeps this as the user pointer of its callbacks, so the rig has to stay at one
// address for its whole life.
Z80Rig::Z80Rig() : cpu_(new Cpu{}) {
    cpu_->context = z80ex_create(readMemory, this, writeMemory, this, readPort, this, writePort,
                                 this, readVector, this);
    const std::span<const std::uint8_t> code = unpackerCode();
    for (std::size_t i = 0; i < code.size(); ++i) memory[kUnpackerStart + i] = code[i];
}

Z80Rig::~Z80Rig() {
    z80ex_destroy(cpu_->context);
    delete cpu_;
}

std::uint16_t Z80Rig::codeStart() const {
    return kUnpackerStart;
}
std::uint16_t Z80Rig::codeEnd() const {
    return static_cast<std::uint16_t>(kUnpackerStart + unpackerCode().size());
}

std::uint8_t Z80Rig::read(std::uint16_t address, bool fetch) {
    const bool code = address >= codeStart() && address < codeEnd();
    if (fetch) {
        // The byte is returned even after a fault, so the emulated instruction finishes and call()
        // stops before the next one. Later faults don't replace the first.
        if (!code && fault_.empty()) fault_ = "instruction fetched at " + hex(address);
        return memory[address];
    }
    // With the default stack, 0x0100 to 0x01FF is allowed.
    bool allowed = code || (address < stackTop && address >= stackTop - stackRoom);
    for (const Z80Range& range : readable) allowed = allowed || range.holds(address);
    // A writable range may also be read, so a buffer needs listing only once.
    for (const Z80Range& range : writable) allowed = allowed || range.holds(address);
    if (!allowed && fault_.empty()) fault_ = "read at " + hex(address);
    return memory[address];
}

void Z80Rig::write(std::uint16_t address, std::uint8_t value) {
    // The code's own bytes aren't included here: code that patches itself is a fault unless a
    // writable range covers the patched place.
    bool allowed = address < stackTop && address >= stackTop - stackRoom;
    for (const Z80Range& range : writable) allowed = allowed || range.holds(address);
    if (!allowed) {
        if (fault_.empty()) fault_ = "write at " + hex(address);
        // A refused write leaves memory as it was.
        return;
    }
    memory[address] = value;
}

// The stand-in for TR-DOS's sector functions, written from the TR-DOS programmer's
// documentation of #3D13 (it checks our reading of that document, not TR-DOS itself):
// C = 5 reads B sectors into memory from HL on, C = 6 writes B sectors from HL on; D is the
// logical track (cylinder * 2 + side), E the sector (0 to 15); a transfer runs on from sector
// 15 into the next track, and afterwards 23796/23797 hold the sector and track after the last
// one transferred. The registers are not kept. Any other function fails the test.
bool Z80Rig::serveSectorCall(std::string& fault) {
    Z80EX_CONTEXT* cpu = cpu_->context;
    const std::uint16_t bc = z80ex_get_reg(cpu, regBC);
    const auto function = static_cast<std::uint8_t>(bc & 0xFF);
    std::uint32_t count = bc >> 8;
    std::uint16_t de = z80ex_get_reg(cpu, regDE);
    std::uint32_t track = de >> 8, sector = de & 0xFF;
    std::uint32_t address = z80ex_get_reg(cpu, regHL);
    if (disk.empty()) {
        fault = "#3D13 called without a disk";
        return false;
    }
    if (function != 5 && function != 6) {
        fault = "#3D13 called with C = " + std::to_string(function);
        return false;
    }
    if (count == 0 || sector >= SectorsPerTrack) {
        fault = "#3D13 called with B = 0 or sector " + std::to_string(sector);
        return false;
    }
    ++sectorCalls_;
    for (; count > 0; --count) {
        // Track 1, sector 2 starts at (16 + 2) * 256 = 4608.
        const std::size_t offset = (track * SectorsPerTrack + sector) * SectorSize;
        if (offset + SectorSize > disk.size()) {
            fault = "#3D13: track " + std::to_string(track) + " is off the disk";
            return false;
        }
        // A buffer may end exactly at the top of memory: 0xFF00 passes, 0xFF01 doesn't.
        if (address + SectorSize > 0x10000) {
            fault = "#3D13: the sector buffer at " + hex(address) + " wraps";
            return false;
        }
        for (std::uint32_t i = 0; i < SectorSize; ++i) {
            const auto at = static_cast<std::uint16_t>(address + i);
            if (function == 5) {
                // Going through write() and read() holds the sector buffer to the same ranges as
                // the code's own accesses.
                write(at, disk[offset + i]);
            } else {
                disk[offset + i] = read(at, false);
            }
        }
        if (!fault_.empty()) {
            fault = "#3D13 buffer: " + fault_;
            return false;
        }
        address += SectorSize;
        // Two sectors from sector 15 of track 3 are 3/15 and 4/0, which leaves sector 1, track 4
        // for the variables below.
        if (++sector == SectorsPerTrack) {
            sector = 0;
            ++track;
        }
    }
    // Stored directly, so the test needn't make these two bytes writable; code that reads them
    // still needs a range over them.
    memory[NextSectorVariable] = static_cast<std::uint8_t>(sector);
    memory[NextSectorVariable + 1] = static_cast<std::uint8_t>(track);
    // Back to the caller, with the registers spoiled.
    const std::uint16_t sp = z80ex_get_reg(cpu, regSP);
    // Does the work of a RET, low byte first. A stack pointer outside the allowed ranges sets
    // fault_ here, and the loop in call() then ends.
    const auto back = static_cast<std::uint16_t>(read(sp, false) | (read(sp + 1, false) << 8));
    z80ex_set_reg(cpu, regSP, static_cast<std::uint16_t>(sp + 2));
    z80ex_set_reg(cpu, regPC, back);
    for (Z80_REG_T reg : {regAF, regBC, regDE, regHL, regAF_, regBC_, regDE_, regHL_}) {
        z80ex_set_reg(cpu, reg, 0xA5C3);
    }
    return true;
}

Z80Outcome Z80Rig::call(std::uint16_t entry, const Z80Registers& in, std::uint64_t tstateLimit) {
    Z80EX_CONTEXT* cpu = cpu_->context;
    // The reset has to come before the registers are loaded, or it would undo them.
    z80ex_reset(cpu);
    fault_.clear();
    sectorCalls_ = 0;
    const auto sp = static_cast<std::uint16_t>(stackTop - 2);
    memory[sp] = StopAddress & 0xFF;
    memory[sp + 1] = StopAddress >> 8;
    z80ex_set_reg(cpu, regSP, sp);
    z80ex_set_reg(cpu, regPC, entry);
    z80ex_set_reg(cpu, regAF, in.af);
    z80ex_set_reg(cpu, regBC, in.bc);
    z80ex_set_reg(cpu, regDE, in.de);
    z80ex_set_reg(cpu, regHL, in.hl);
    z80ex_set_reg(cpu, regIX, in.ix);
    z80ex_set_reg(cpu, regIY, in.iy);
    z80ex_set_reg(cpu, regHL_, in.hlShadow);
    Z80Outcome out;
    // The last instructions run, named in a fault's text.
    std::array<std::uint16_t, 8> trail{};
    std::size_t steps = 0;
    while (fault_.empty()) {
        const std::uint16_t pc = z80ex_get_reg(cpu, regPC);
        // z80ex steps over a prefix byte separately and then reports a nonzero type. Only at zero
        // is the program counter at the start of an instruction.
        if (z80ex_last_op_type(cpu) == 0) trail[steps++ % trail.size()] = pc;
        // Tested before the step, since fetching from this address would itself be recorded as a
        // fault.
        if (pc == StopAddress && z80ex_last_op_type(cpu) == 0) {
            out.returned = true;
            break;
        }
        if (pc == TrdosEntry && z80ex_last_op_type(cpu) == 0) {
            std::string fault;
            if (!serveSectorCall(fault)) {
                out.fault = fault;
                break;
            }
            // Sector calls add no T-states, so the total covers only the code's own instructions.
            continue;
        }
        out.tstates += static_cast<std::uint64_t>(z80ex_step(cpu));
        // Using exactly tstateLimit is still accepted.
        if (out.tstates > tstateLimit) {
            out.fault = "still running after " + std::to_string(out.tstates) + " T-states";
            break;
        }
    }
    // A reason set in the loop takes precedence over the bare access fault.
    if (out.fault.empty()) out.fault = fault_;
    if (!out.fault.empty()) {
        out.fault += "; last instructions at";
        // Oldest first: after 10 steps this prints steps 2 to 9, from slots 2 to 7, then 0 and 1.
        for (std::size_t i = steps > trail.size() ? steps - trail.size() : 0; i < steps; ++i) {
            out.fault += ' ';
            out.fault += hex(trail[i % trail.size()]);
        }
    }
    // The final RET pops the two bytes pushed at stackTop - 2, so a balanced routine ends at
    // stackTop exactly. Here returned stays true beside a fault, so a test has to look at both.
    if (z80ex_get_reg(cpu, regSP) != stackTop && out.returned && out.fault.empty()) {
        out.fault = "returned with the stack moved";
    }
    out.registers = {z80ex_get_reg(cpu, regAF), z80ex_get_reg(cpu, regBC),
                     z80ex_get_reg(cpu, regDE), z80ex_get_reg(cpu, regHL),
                     z80ex_get_reg(cpu, regIX), z80ex_get_reg(cpu, regIY),
                     z80ex_get_reg(cpu, regHL_)};
    out.sectorCalls = sectorCalls_;
    return out;
}

} // namespace vorlak::test
