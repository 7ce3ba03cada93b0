; The stream decoder: rebuilds an imploded entry from its bit stream.
;
; Bits are taken lowest first from each stream byte. The bit buffer C holds the bits of the
; current byte not yet taken, above them a 1 (the sentinel): SRL C yields the next bit in carry
; and leaves C zero when the sentinel itself came out, which is when the next byte is due.
; Every byte is inverted as it is loaded, because inverted the fixed codes are canonical (see
; make_tables.cpp); raw fields are inverted back with CPL.
;
; Registers while decoding:
;   C   bit buffer          DE  output pointer          IX  frame (below)
;   HL' next stream byte    BC' stream bytes left       DE' output bytes left in this run
; A, B and HL are scratch; IY is never touched (the ROM's interrupt handler needs it).
;
; A run ends when DE' reaches zero. The memory-to-memory entry makes one run of the whole
; size; the disk extraction makes runs of a few thousand bytes and writes sectors in between,
; with the rest of the entry in F_RES, so a match may end a run beyond its end (DE' negative).

; The frame, addressed through IX.
F_SP     equ 0          ; stack pointer inside a run, for the exit on a damaged stream
F_HOOK   equ 2          ; 1: an empty stream buffer is refilled from the disk
F_LIT    equ 3          ; from the mode descriptor: coded literals, k, m, distance and
F_K      equ 4          ;   length sets
F_M      equ 5
F_DSET   equ 6
F_LSET   equ 8
F_OSTART equ 10         ; first byte of the output: positions before it read as zero
F_RES    equ 12         ; output bytes after this run
F_BITS   equ 14         ; saved state between runs: C, DE, HL', BC', DE'
F_OUT    equ 15
F_INP    equ 17
F_INC    equ 19
F_LEFT   equ 21
F_GOON   equ 23          ; set by a match: 0 when the run is over
F_SIZE   equ 24

; setmode: A = flags, BC = unpacked size. Copies the mode's descriptor into the frame.
; Carry set when the flags name no mode.
setmode:
        cp 2
        ccf
        ret c
        ld hl,modes
        or a
        jr z,setmode_copy
        ld hl,modes+7
        ld a,b
        cp 16h                  ; 5632 = 1600h: smaller entries keep the 4K window
        jr c,setmode_copy
        ld hl,modes+14
setmode_copy:
        push ix
        pop de
        inc de
        inc de
        inc de
        ld bc,7
        ldir
        or a
        ret

; run: decodes from the state saved in the frame until DE' is zero or less. Carry set on a
; damaged stream (the frame's state is then of no use).
run:
        ld hl,0
        add hl,sp
        ld (ix+F_SP),l
        ld (ix+F_SP+1),h
        ld c,(ix+F_BITS)
        ld e,(ix+F_OUT)
        ld d,(ix+F_OUT+1)
        exx
        ld l,(ix+F_INP)
        ld h,(ix+F_INP+1)
        ld c,(ix+F_INC)
        ld b,(ix+F_INC+1)
        ld e,(ix+F_LEFT)
        ld d,(ix+F_LEFT+1)
        ld a,d
        or e
        exx
        jr z,run_end
        bit 0,(ix+F_LIT)
        jr nz,loop8k

; The 4K modes: a literal is 8 raw bits.
loop4k:
        srl c
        call z,refill
        jr c,loop4k_match       ; inverted: a match's flag 0 reads as 1
        REPT 8
        srl c
        call z,refill
        rra
        ENDM
        cpl
        ld (de),a
        inc de
        exx
        dec de
        ld a,d
        or e
        exx
        jp nz,loop4k
        jr run_end
loop4k_match:
        call match
        jp nz,loop4k
        jr run_end

; The 8K mode: a literal is a code of the literal set.
loop8k:
        srl c
        call z,refill
        jr c,loop8k_match
        ld hl,lit_set
        call decsym
        ld (de),a
        inc de
        exx
        dec de
        ld a,d
        or e
        exx
        jp nz,loop8k
        jr run_end
loop8k_match:
        call match
        jp nz,loop8k

run_end:
        ld (ix+F_BITS),c
        ld (ix+F_OUT),e
        ld (ix+F_OUT+1),d
        exx
        ld (ix+F_INP),l
        ld (ix+F_INP+1),h
        ld (ix+F_INC),c
        ld (ix+F_INC+1),b
        ld (ix+F_LEFT),e
        ld (ix+F_LEFT+1),d
        exx
        or a
        ret

; fail: leaves the run at once with carry set.
fail:
        ld l,(ix+F_SP)
        ld h,(ix+F_SP+1)
        ld sp,hl
        scf
        ret

; refill: loads the next stream byte into the bit buffer; returns its first bit in carry and
; keeps A.
refill:
        ex af,af'
        exx
        ld a,b
        or c
        jr z,refill_empty
        dec bc
        ld a,(hl)
        inc hl
        exx
        cpl
        ld c,a
        ex af,af'
        scf
        rr c
        ret
refill_empty:
        bit 0,(ix+F_HOOK)
        jr nz,refill_from_disk
        exx
        ex af,af'
        jr fail
refill_from_disk:
        push de
        exx
        push bc
        push de
        push hl
        ex af,af'
        push af
        call next_stream_bytes  ; sets F_INP and F_INC (at least one byte) or fails
        pop af
        ex af,af'
        pop hl
        pop de
        pop bc
        exx
        pop de
        ld l,(ix+F_INP)
        ld h,(ix+F_INP+1)
        ld c,(ix+F_INC)
        ld b,(ix+F_INC+1)
        exx
        ex af,af'
        jr refill

; decsym: HL = a code set's table; returns its next symbol in A. The sets are complete, so the
; walk always ends within the table whatever the bits.
decsym:
        ld b,(hl)
        inc hl
        xor a
        cp b
        jr z,decsym_step
decsym_lead:
        srl c
        call z,refill
        rla
        djnz decsym_lead
decsym_step:
        srl c
        call z,refill
        rla
        sub (hl)                ; r - count: a borrow means a code of this length
        inc hl
        inc hl
        inc hl
        jr nc,decsym_step
        dec hl
        ld b,(hl)
        dec hl
        add a,(hl)              ; list end + (r - count), r - count negative
        ld l,a
        ld a,b
        adc a,0FFh
        ld h,a
        ld a,(hl)
        ret

; rawbits: reads B raw bits; they stand, in order, in the top B bits of A.
rawbits:
        srl c
        call z,refill
        rra
        djnz rawbits
        cpl
        ret

; match: reads a match after its flag and copies it. Returns Z set when the run is over.
match:
        ld b,(ix+F_K)
        call rawbits
        push af                 ; low distance bits at the top
        ld l,(ix+F_DSET)
        ld h,(ix+F_DSET+1)
        call decsym
        ld h,a
        pop af
        ld l,a
        ld a,8
        sub (ix+F_K)
        ld b,a
match_shift:
        srl h
        rr l
        djnz match_shift
        inc hl                  ; d = D + 1, 1 to the window size
        push hl
        ld l,(ix+F_LSET)
        ld h,(ix+F_LSET+1)
        call decsym
        cp 63
        ld l,a
        ld h,0
        jr nz,match_length
        ld b,8
        call rawbits
        ld l,a
        ld a,63
        add a,l
        ld l,a
        jr nc,match_length
        inc h
match_length:
        ld a,(ix+F_M)
        add a,l
        ld l,a
        jr nc,match_count
        inc h
match_count:
        ld (ix+F_BITS),c
        ld c,l
        ld b,h                  ; BC = n
        exx
        push de
        exx
        pop hl                  ; bytes left in this run
        push hl
        ld a,l
        add a,(ix+F_RES)
        ld l,a
        ld a,h
        adc a,(ix+F_RES+1)
        ld h,a                  ; bytes left in the entry
        or a
        sbc hl,bc
        jp c,fail               ; the match runs past the entry's end
        pop hl
        or a
        sbc hl,bc
        ld a,0
        jr c,match_over
        jr z,match_over
        inc a
match_over:
        ld (ix+F_GOON),a
        push hl
        exx
        pop de
        exx
        pop hl                  ; d
        push hl
        push de
        ld a,e
        sub (ix+F_OSTART)
        ld e,a
        ld a,d
        sbc a,(ix+F_OSTART+1)
        ld d,a                  ; bytes produced so far
        or a
        sbc hl,de
        pop de
        jr c,match_inside
        jr z,match_inside
        pop af                  ; d is not needed: the source starts before the output
        push hl                 ; zeros: the smaller of n and d - produced
        or a
        sbc hl,bc
        pop hl
        jr c,match_zero_count
        ld l,c
        ld h,b
match_zero_count:
        ld a,c
        sub l
        ld c,a
        ld a,b
        sbc a,h
        ld b,a
match_zero:
        xor a
        ld (de),a
        inc de
        dec hl
        ld a,h
        or l
        jr nz,match_zero
        ld a,b
        or c
        jr z,match_done
        ld l,(ix+F_OSTART)      ; the rest starts at the output's first byte
        ld h,(ix+F_OSTART+1)
        ldir
        jr match_done
match_inside:
        pop hl                  ; d
        push de
        ex de,hl
        or a
        sbc hl,de               ; source = output - d
        pop de
        ldir                    ; byte by byte: an overlapping match repeats what it wrote
match_done:
        ld c,(ix+F_BITS)
        ld a,(ix+F_GOON)
        or a
        ret
