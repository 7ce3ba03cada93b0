; unvorlak: the Spectrum-side unpacker, a CODE file loaded at its start address.
;
; The entry table at the start is what users' loaders call; it never moves:
;   +0  decode memory to memory: HL stream, IX its size, DE destination, BC unpacked size,
;       A the entry's flags. Carry clear when exactly BC bytes came from at most IX stream
;       bytes, carry set on a damaged stream. Writes only DE..DE+BC-1 and its own frame on the
;       caller's stack; reads only HL..HL+IX-1 and its own bytes.
;   +3  extract the archive on the disk in the current drive onto the same disk: A the outcome
;       (0 done, 1 disk full, 2 a damaged entry, 3 no archive), BC the files written.
;   +6  as +3, and the outcome also in the byte at +9, for BASIC's USR.
;   +9  that byte.
; Both extraction entries use the working memory from #A000 up to the code and reach the disk
; only through #3D13 with C = 5 (read sectors) and C = 6 (write sectors).

        ORG 0E000h

        jp decode
        jp extract
        jp extract_for_basic
outcome:
        DB 0

decode:
        exx
        push hl                 ; HL' goes back to BASIC unchanged
        exx
        push ix                 ; the stream's size
        ex af,af'
        ld ix,-F_SIZE
        add ix,sp
        ld sp,ix
        ld (ix+F_INP),l
        ld (ix+F_INP+1),h
        ld a,(ix+F_SIZE)
        ld (ix+F_INC),a
        ld a,(ix+F_SIZE+1)
        ld (ix+F_INC+1),a
        ld (ix+F_OUT),e
        ld (ix+F_OUT+1),d
        ld (ix+F_OSTART),e
        ld (ix+F_OSTART+1),d
        ld (ix+F_LEFT),c
        ld (ix+F_LEFT+1),b
        xor a
        ld (ix+F_HOOK),a
        ld (ix+F_RES),a
        ld (ix+F_RES+1),a
        inc a
        ld (ix+F_BITS),a        ; an empty bit buffer: the sentinel alone
        ex af,af'
        call setmode
        call nc,run
        ex af,af'
        ld sp,ix
        ld hl,F_SIZE
        add hl,sp
        ld sp,hl
        pop ix
        exx
        pop hl
        exx
        ex af,af'
        ret

        INCLUDE "decode.asm"
        INCLUDE "extract.asm"
        INCLUDE "code_tables.asm"

code_end:
