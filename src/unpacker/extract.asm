; Extraction: the archive on the disk in the current drive, entry by entry, onto the same disk.
;
; The archive is the first file with the archive mark (type 'V', start "RK") in the catalogue;
; the files named "********" with the mark that follow it (deleted entries passed over) are its
; further volumes, read on while a volume is full. Each entry is decoded through a window: the
; output goes to OUTB with the window's history below it in HIST; after every run of RUNSIZE
; bytes the whole sectors are added to the CRC and written to the free sectors, and the last
; 8K slide down to HIST. Only when the CRC checks are the catalogue entry and the system sector
; written, so a damaged entry or a full disk leaves the disk as it was before that entry.
;
; Memory (the working area from #A000 up to the code):
HIST     equ 0A000h     ; 8K: zeros before an entry, then the window's history
OUTB     equ 0C000h     ; a run's output: RUNSIZE bytes and the longest match past it
RUNSIZE  equ 4096
VARS     equ 0D180h     ; the variables below
CAT      equ 0D200h     ; track 0, sectors 0 to 7: the catalogue
SYS      equ 0DA00h     ; track 0, sector 8: the system sector
INBUF    equ 0DB00h     ; one sector of the archive
CRCT     equ 0DC00h     ; CRC-32 table: byte k of entry i at CRCT + 256 * k + i

V_VOLS   equ VARS       ; 10: catalogue indexes of the archive's volumes
V_NVOLS  equ VARS+10    ; how many
V_VOL    equ VARS+11    ; reading position: volume number and offset in it
V_OFF    equ VARS+12
V_INVOL  equ VARS+14    ; the volume and sector whose bytes INBUF holds (#FF: none)
V_INSEC  equ VARS+15
V_PKLEFT equ VARS+16    ; stream bytes of the entry not yet handed to the decoder
V_HDR    equ VARS+18    ; 22: the entry header
V_TOTAL  equ VARS+40    ; output bytes of the entry still to come
V_WPTR   equ VARS+42    ; first output byte not yet written to the disk
V_WLIN   equ VARS+44    ; the sector it goes to, counted from track 0 sector 0
V_CRC    equ VARS+46    ; 4
V_START  equ VARS+50    ; 3: where the entry's data begins (volume, offset)
V_SIZE   equ VARS+53    ; the entry's unpacked size
V_OUTC   equ VARS+55    ; the outcome so far
V_FILES  equ VARS+56    ; files written
V_TRY    equ VARS+57    ; 0: the likelier unpacked size, 1: the other
V_HL2    equ VARS+58    ; BASIC's HL'
V_FIRST  equ VARS+60    ; the first sector of the file being written
V_COUNT  equ VARS+62    ; sectors of the write in progress

; Header and catalogue fields.
H_TYPE   equ 8
H_START  equ 9
H_LENGTH equ 11
H_SECT   equ 13
H_PACKED equ 14
H_CRC    equ 16
H_METHOD equ 20
H_FLAGS  equ 21
C_FSECT  equ 14
C_FTRACK equ 15
S_FREE   equ 225        ; first free sector, then track
S_FILES  equ 228
S_FREECT equ 229

extract_for_basic:
        call extract
        ld (outcome),a
        ret

extract:
        exx
        ld (V_HL2),hl
        exx
        xor a
        ld (V_OUTC),a
        ld (V_FILES),a
        call crc_table
        ld hl,CAT
        ld de,0
        ld b,9
        ld a,5
        call disk
        call find_archive
        ld a,3
        jr c,extract_out
        xor a
        ld (V_VOL),a
        ld h,a
        ld l,a
        ld (V_OFF),hl
        dec a
        ld (V_INVOL),a
extract_entry:
        call cr_fill
        jr c,extract_done       ; the content ends where an entry would begin
        ld hl,V_HDR
        ld b,22
extract_header:
        push bc
        push hl
        call cr_byte
        pop hl
        pop bc
        jr c,extract_broken
        ld (hl),a
        inc hl
        djnz extract_header
        ld a,(V_VOL)
        ld (V_START),a
        ld hl,(V_OFF)
        ld (V_START+1),hl
        call entry
        or a
        jr z,extract_next
        ld b,a
        ld a,(V_OUTC)
        or a
        jr nz,extract_next
        ld a,b
        ld (V_OUTC),a
extract_next:
        ld a,(V_START)
        ld (V_VOL),a
        ld hl,(V_START+1)
        ld (V_OFF),hl
        ld hl,(V_HDR+H_PACKED)
        call cr_skip
        jr nc,extract_entry
extract_broken:                 ; the content ends inside an entry
        ld a,(V_OUTC)
        or a
        jr nz,extract_done
        ld a,2
        ld (V_OUTC),a
extract_done:
        ld a,(V_OUTC)
extract_out:
        ld hl,(V_FILES)
        ld c,l
        ld b,0
        exx
        ld hl,(V_HL2)
        exx
        ret

; entry: one entry, its header in V_HDR. A = 0 (written, or already on the disk), 1 (no room),
; 2 (damaged).
entry:
        xor a
        ld (V_TRY),a
        call entry_size
        ld (V_SIZE),hl
        call find_name
        ld a,0
        ret z
        ld a,(SYS+S_FILES)
        cp 128
        jr nc,entry_full
        ld a,(V_HDR+H_SECT)
        ld e,a
        ld d,0
        ld hl,(SYS+S_FREECT)
        or a
        sbc hl,de
        jr c,entry_full
        call first_free         ; and those sectors lie on the disk
        add hl,de
        ex de,hl
        call disk_size
        or a
        sbc hl,de
        jr c,entry_full
        ld a,(V_HDR+H_METHOD)
        or a
        jr z,entry_write
        cp 3
        jr nz,entry_damaged
entry_write:
        call write_data
        jr nc,entry_catalogue
        ld a,(V_TRY)            ; a BASIC-typed plain file holds its length instead
        or a
        jr nz,entry_damaged
        inc a
        ld (V_TRY),a
        call entry_size
        jr c,entry_damaged
        ld (V_SIZE),hl
        jr entry_write
entry_full:
        ld a,1
        ret
entry_damaged:
        ld a,2
        ret
entry_catalogue:
        ld a,(SYS+S_FILES)
        call cat_slot
        ex de,hl
        ld hl,V_HDR
        ld bc,14
        ldir
        push de
        ld hl,(V_FIRST)
        call lin_to_de
        pop hl
        ld (hl),e
        inc hl
        ld (hl),d
        ld hl,(V_FIRST)
        ld a,(V_HDR+H_SECT)
        add a,l
        ld l,a
        jr nc,entry_next_free
        inc h
entry_next_free:
        call lin_to_de
        ld (SYS+S_FREE),de
        ld a,(V_HDR+H_SECT)
        ld e,a
        ld d,0
        ld hl,(SYS+S_FREECT)
        or a
        sbc hl,de
        ld (SYS+S_FREECT),hl
        ld a,(SYS+S_FILES)
        ld c,a
        inc a
        ld (SYS+S_FILES),a
        ld a,c
        rrca
        rrca
        rrca
        rrca
        and 15
        ld e,a
        add a,CAT/256
        ld h,a
        ld l,0
        ld d,0
        ld b,1
        ld a,6
        call disk
        ld hl,SYS
        ld de,8
        ld b,1
        ld a,6
        call disk
        ld hl,V_FILES
        inc (hl)
        xor a
        ret

; cat_slot: HL = the catalogue entry A.
cat_slot:
        ld l,a
        ld h,0
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        ld de,CAT
        add hl,de
        ret

; entry_size: HL = the unpacked size of try V_TRY; carry when that try has no size of its own.
; A BASIC file holds start + 4 bytes, any other file its length; the size is the data length
; when that needs exactly the entry's sectors, otherwise the whole sectors.
entry_size:
        ld a,(V_TRY)
        ld b,a
        ld a,(V_HDR+H_TYPE)
        cp 'B'
        jr nz,entry_size_plain
        ld a,b
        or a
        jr nz,entry_size_other
        ld hl,(V_HDR+H_START)
        ld de,4
        add hl,de
        jr nc,entry_size_fit
        jr entry_size_whole
entry_size_other:
        ld hl,(V_HDR+H_LENGTH)
        call entry_size_fit
        ld de,(V_SIZE)
        or a
        sbc hl,de
        add hl,de
        scf
        ret z
        ccf
        ret
entry_size_plain:
        ld a,b
        or a
        scf
        ret nz
        ld hl,(V_HDR+H_LENGTH)
entry_size_fit:
        ld a,(V_HDR+H_SECT)
        ld b,a
        ld a,l
        or a
        ld a,h
        jr z,entry_size_sectors
        inc a
        jr z,entry_size_whole   ; more than 255 sectors
entry_size_sectors:
        cp b
        jr nz,entry_size_whole
        or a
        ret
entry_size_whole:
        ld a,(V_HDR+H_SECT)
        ld h,a
        ld l,0
        or a
        ret

; find_name: Z when a live catalogue entry has the header's name and type.
find_name:
        ld hl,CAT
        ld c,128
find_name_loop:
        ld a,(hl)
        or a
        jr z,find_name_none
        dec a
        jr z,find_name_next
        push hl
        ld de,V_HDR
        ld b,9
find_name_compare:
        ld a,(de)
        cp (hl)
        jr nz,find_name_differs
        inc hl
        inc de
        djnz find_name_compare
        pop hl
        ret
find_name_differs:
        pop hl
find_name_next:
        ld de,16
        add hl,de
        dec c
        jr nz,find_name_loop
find_name_none:
        or 1
        ret

; find_archive: fills V_VOLS; carry when the disk holds no archive.
find_archive:
        xor a
        ld (V_NVOLS),a
        ld hl,CAT
        ld c,0
find_archive_loop:
        ld a,(hl)
        or a
        jr z,find_archive_end
        dec a
        jr z,find_archive_next
        push hl
        ld de,H_TYPE
        add hl,de
        ld a,(hl)
        cp 'V'
        jr nz,find_archive_unmarked
        inc hl
        ld a,(hl)
        cp 'R'
        jr nz,find_archive_unmarked
        inc hl
        ld a,(hl)
        cp 'K'
find_archive_unmarked:
        pop hl
        jr nz,find_archive_other
        push hl
        ld b,8
find_archive_stars:
        ld a,(hl)
        cp '*'
        jr nz,find_archive_named
        inc hl
        djnz find_archive_stars
find_archive_named:
        pop hl
        ld a,(V_NVOLS)
        jr z,find_archive_follower
        or a                    ; a volume 0: the start, or another archive
        jr nz,find_archive_end
        jr find_archive_add
find_archive_follower:
        or a
        jr z,find_archive_next  ; a series continued from another disk
        cp 10
        jr nc,find_archive_end
find_archive_add:
        call file_on_disk       ; a volume off the disk ends the archive there
        jr c,find_archive_end
        ld a,(V_NVOLS)
        ld e,a
        ld d,0
        push hl
        ld hl,V_VOLS
        add hl,de
        ld (hl),c
        pop hl
        inc a
        ld (V_NVOLS),a
        jr find_archive_next
find_archive_other:
        ld a,(V_NVOLS)
        or a
        jr nz,find_archive_end
find_archive_next:
        ld de,16
        add hl,de
        inc c
        bit 7,c
        jr z,find_archive_loop
find_archive_end:
        ld a,(V_NVOLS)
        or a
        scf
        ret z
        ccf
        ret

; vol_entry: HL = the catalogue entry of volume V_VOL.
vol_entry:
        ld a,(V_VOL)
        ld e,a
        ld d,0
        ld hl,V_VOLS
        add hl,de
        ld a,(hl)
        jp cat_slot

; cr_left: moves on to the next volume at the end of a full one; HL = the current volume's
; catalogue entry, DE = its bytes after the reading position (not 0). Carry at the content's end.
cr_left:
        call vol_entry
        push hl
        ld de,H_LENGTH
        add hl,de
        ld e,(hl)
        inc hl
        ld d,(hl)
        ld hl,(V_OFF)
        ex de,hl
        or a
        sbc hl,de
        ex de,hl
        pop hl
        ld a,d
        or e
        ret nz
        ld a,(V_OFF)            ; a volume goes on only when it is full: 65280 = #FF00
        or a
        jr nz,cr_left_end
        ld a,(V_OFF+1)
        inc a
        jr nz,cr_left_end
        ld a,(V_NVOLS)
        ld b,a
        ld a,(V_VOL)
        inc a
        cp b
        jr nc,cr_left_end
        ld (V_VOL),a
        ld hl,0
        ld (V_OFF),hl
        jr cr_left
cr_left_end:
        scf
        ret

; cr_fill: HL = the next content bytes in INBUF, BC = how many (1 to 256); carry at the end.
cr_fill:
        call cr_left
        ret c
        push de
        ld a,(V_OFF+1)
        ld b,a                  ; sector of the volume
        ld a,(V_INVOL)
        ld c,a
        ld a,(V_VOL)
        cp c
        jr nz,cr_fill_read
        ld a,(V_INSEC)
        cp b
        jr z,cr_fill_have
cr_fill_read:
        ld a,(V_VOL)
        ld (V_INVOL),a
        ld a,b
        ld (V_INSEC),a
        ld de,C_FSECT
        add hl,de
        ld e,(hl)
        inc hl
        ld l,(hl)
        ld h,0
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        ld d,0
        add hl,de
        ld e,b
        add hl,de
        call lin_to_de
        ld hl,INBUF
        ld b,1
        ld a,5
        call disk
cr_fill_have:
        pop de
        ld a,(V_OFF)
        ld l,a
        ld h,INBUF/256
        ld c,a
        xor a
        sub c
        ld c,a
        ld b,0
        jr nz,cr_fill_part
        inc b
cr_fill_part:
        push hl
        ld h,b
        ld l,c
        or a
        sbc hl,de
        pop hl
        jr c,cr_fill_out
        ld b,d
        ld c,e
cr_fill_out:
        or a
        ret

; cr_byte: A = the next content byte; carry at the end.
cr_byte:
        call cr_fill
        ret c
        ld a,(hl)
        ld hl,(V_OFF)
        inc hl
        ld (V_OFF),hl
        or a
        ret

; cr_skip: passes over HL content bytes; carry when the content ends first.
cr_skip:
        ld a,h
        or l
        ret z
        push hl
        call cr_left
        pop hl
        ret c
        push hl
        or a
        sbc hl,de
        jr nc,cr_skip_volume
        pop de
        ld hl,(V_OFF)
        add hl,de
        ld (V_OFF),hl
        or a
        ret
cr_skip_volume:
        pop bc
        push hl
        ld hl,(V_OFF)
        add hl,de
        ld (V_OFF),hl
        pop hl
        jr cr_skip

; next_stream_bytes: the decoder's stream ran dry; hands it the next content bytes of the
; entry, or fails the run when the entry's stream or the content has ended.
next_stream_bytes:
        ld hl,(V_PKLEFT)
        ld a,h
        or l
        jp z,fail
        push hl
        push ix
        call cr_fill
        pop ix
        pop de
        jp c,fail
        push hl
        ld h,b
        ld l,c
        or a
        sbc hl,de
        pop hl
        jr c,next_stream_count
        ld b,d
        ld c,e
next_stream_count:
        ld (ix+F_INP),l
        ld (ix+F_INP+1),h
        ld (ix+F_INC),c
        ld (ix+F_INC+1),b
        ex de,hl
        or a
        sbc hl,bc
        ld (V_PKLEFT),hl
        ld hl,(V_OFF)
        add hl,bc
        ld (V_OFF),hl
        ret

; write_data: the entry's data into the free sectors from the first free one, and its CRC
; against the header's. Carry on a damaged stream or a wrong CRC.
write_data:
        ld a,(V_START)
        ld (V_VOL),a
        ld hl,(V_START+1)
        ld (V_OFF),hl
        ld hl,(V_HDR+H_PACKED)
        ld (V_PKLEFT),hl
        ld hl,0FFFFh
        ld (V_CRC),hl
        ld (V_CRC+2),hl
        call first_free
        ld (V_FIRST),hl
        ld (V_WLIN),hl
        ld hl,HIST
        ld de,HIST+1
        ld bc,OUTB-HIST-1
        ld (hl),0
        ldir
        ld hl,OUTB
        ld (V_WPTR),hl
        ld hl,(V_SIZE)
        ld (V_TOTAL),hl
        ld a,(V_HDR+H_METHOD)
        or a
        jp z,write_stored
        ld ix,-F_SIZE
        add ix,sp
        ld sp,ix
        ld (ix+F_HOOK),1
        ld (ix+F_BITS),1
        ld (ix+F_INC),0
        ld (ix+F_INC+1),0
        ld hl,HIST              ; the history is there: no position reads as before the data
        ld (ix+F_OSTART),l
        ld (ix+F_OSTART+1),h
        ld hl,OUTB
        ld (ix+F_OUT),l
        ld (ix+F_OUT+1),h
        ld a,(V_HDR+H_FLAGS)
        ld bc,(V_SIZE)
        call setmode
        jr c,write_failed
write_run:
        ld hl,(V_TOTAL)
        ld a,h
        or l
        jr z,write_decoded
        ld de,RUNSIZE
        or a
        sbc hl,de
        jr nc,write_run_size
        add hl,de
        ex de,hl
        ld hl,0
write_run_size:
        ld (ix+F_RES),l
        ld (ix+F_RES+1),h
        ld (ix+F_LEFT),e
        ld (ix+F_LEFT+1),d
        call run
        jr c,write_failed
        ld l,(ix+F_LEFT)
        ld h,(ix+F_LEFT+1)
        ld e,(ix+F_RES)
        ld d,(ix+F_RES+1)
        add hl,de
        ld (V_TOTAL),hl
        ld e,(ix+F_OUT)
        ld d,(ix+F_OUT+1)
        call flush
        ld (ix+F_OUT),e
        ld (ix+F_OUT+1),d
        jr write_run
write_decoded:
        ld e,(ix+F_OUT)
        ld d,(ix+F_OUT+1)
        ld hl,F_SIZE
        add hl,sp
        ld sp,hl
        jr write_last
write_failed:
        ld hl,F_SIZE
        add hl,sp
        ld sp,hl
        scf
        ret
write_stored:
        ld hl,(V_SIZE)          ; stored data is the data itself
        ld de,(V_HDR+H_PACKED)
        or a
        sbc hl,de
        scf
        ret nz
        ld de,OUTB
write_stored_run:
        ld hl,(V_TOTAL)
        ld a,h
        or l
        jr z,write_last
        ld bc,RUNSIZE
        or a
        sbc hl,bc
        jr nc,write_stored_size
        add hl,bc
        ld b,h
        ld c,l
        ld hl,0
write_stored_size:
        ld (V_TOTAL),hl
write_stored_byte:
        push bc
        push de
        call cr_byte
        pop de
        pop bc
        ret c
        ld (de),a
        inc de
        dec bc
        ld a,b
        or c
        jr nz,write_stored_byte
        call flush
        jr write_stored_run
write_last:                     ; DE = the output's end; fewer than 256 bytes are left
        ld hl,(V_WPTR)
        ex de,hl
        or a
        sbc hl,de
        ld a,l
        or a
        jr z,write_check
        ld c,l
        ld b,0
        ex de,hl
        push hl
        push bc
        call crc_block
        pop bc
        pop hl
        push hl
        add hl,bc
        xor a
        sub c
        ld b,a
write_last_zeros:               ; the rest of the last sector
        ld (hl),0
        inc hl
        djnz write_last_zeros
        ld hl,(V_WLIN)
        call lin_to_de
        inc hl
        ld (V_WLIN),hl
        pop hl
        ld b,1
        ld a,6
        call disk
write_check:
        ld hl,(V_CRC)
        ld de,(V_HDR+H_CRC)
        or a
        sbc hl,de
        jr nz,write_bad
        ld hl,(V_CRC+2)
        ld de,(V_HDR+H_CRC+2)
        or a
        sbc hl,de
        ret z
write_bad:
        scf
        ret

; flush: DE = the output's end. Adds the whole sectors from V_WPTR to the CRC and writes them,
; then slides the last 8K down to HIST; DE = the output's end again.
flush:
        push de
        ld hl,(V_WPTR)
        ex de,hl
        or a
        sbc hl,de
        ld a,h
        or a
        jr z,flush_slide
        ld (V_COUNT),a
        ld b,a
        ld c,0
        ld hl,(V_WPTR)
        call crc_block
        ld hl,(V_WLIN)
        call lin_to_de
        ld a,(V_COUNT)
        ld b,a
        add a,l
        ld l,a
        jr nc,flush_next
        inc h
flush_next:
        ld (V_WLIN),hl
        ld hl,(V_WPTR)
        ld a,6
        call disk
        ld a,(V_COUNT)
        ld hl,V_WPTR+1
        add a,(hl)
        ld (hl),a
flush_slide:
        pop hl
        ld de,OUTB
        or a
        sbc hl,de
        ret z
        push hl
        ld de,HIST
        add hl,de
        ld bc,OUTB-HIST
        ldir
        pop de
        ld hl,(V_WPTR)
        or a
        sbc hl,de
        ld (V_WPTR),hl
        ld de,OUTB
        ret

; first_free: HL = the first free sector, counted from track 0 sector 0; keeps DE.
first_free:
        push de
        ld a,(SYS+S_FREE+1)
        ld l,a
        ld h,0
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        ld a,(SYS+S_FREE)
        ld e,a
        ld d,0
        add hl,de
        pop de
        ret

; disk_size: HL = the sectors of the disk, by the system sector's disk type.
disk_size:
        ld a,(SYS+227)
        ld hl,2560              ; 80 tracks, two sides
        cp 16h
        ret z
        ld hl,640               ; 40 tracks, one side
        cp 19h
        ret z
        ld hl,1280
        ret

; file_on_disk: carry when the file of catalogue entry HL does not lie wholly on the disk or
; its length needs more than its sectors; keeps BC and HL.
file_on_disk:
        push hl
        push bc
        ld de,H_LENGTH
        add hl,de
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld b,(hl)               ; sectors
        inc hl
        ld c,(hl)               ; first sector
        inc hl
        ld l,(hl)               ; first track
        ld h,0
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        ld a,c
        ld c,b
        ld b,0
        add a,l
        ld l,a
        jr nc,file_on_disk_first
        inc h
file_on_disk_first:
        add hl,bc               ; the sector after the file
        push de
        ex de,hl
        call disk_size
        or a
        sbc hl,de
        pop de
        jr c,file_on_disk_out
        ld h,c                  ; sectors * 256 against the length
        ld l,0
        or a
        sbc hl,de
file_on_disk_out:
        pop bc
        pop hl
        ret

; disk: TR-DOS sector function A (5 read, 6 write) on B sectors from track D, sector E, with
; the buffer at HL. Its registers are not kept, so IX is saved here.
disk:
        push ix
        ld c,a
        call 3D13h
        pop ix
        ret

; lin_to_de: D = track, E = sector of sector HL counted from track 0 sector 0; keeps HL.
lin_to_de:
        push hl
        ld a,l
        and 15
        ld e,a
        ld a,l
        srl h
        rra
        srl h
        rra
        srl h
        rra
        srl h
        rra
        ld d,a
        pop hl
        ret

; crc_table: the table of the reflected polynomial #EDB88320.
crc_table:
        ld hl,CRCT
crc_table_entry:
        ld e,l
        ld d,0
        ld c,d
        ld b,d
        ld a,8
crc_table_bit:
        srl b
        rr c
        rr d
        rr e
        jr nc,crc_table_next
        push af
        ld a,e
        xor 20h
        ld e,a
        ld a,d
        xor 83h
        ld d,a
        ld a,c
        xor 0B8h
        ld c,a
        ld a,b
        xor 0EDh
        ld b,a
        pop af
crc_table_next:
        dec a
        jr nz,crc_table_bit
        ld (hl),e
        inc h
        ld (hl),d
        inc h
        ld (hl),c
        inc h
        ld (hl),b
        dec h
        dec h
        dec h
        inc l
        jr nz,crc_table_entry
        ret

; crc_block: runs the CRC in V_CRC over BC bytes from HL.
crc_block:
        ld a,b
        or c
        ret z
        exx
        ld de,(V_CRC)
        ld bc,(V_CRC+2)
        exx
crc_block_byte:
        ld a,(hl)
        inc hl
        exx
        xor e
        ld l,a
        ld h,CRCT/256
        ld a,(hl)
        xor d
        ld e,a
        inc h
        ld a,(hl)
        xor c
        ld d,a
        inc h
        ld a,(hl)
        xor b
        ld c,a
        inc h
        ld b,(hl)
        exx
        dec bc
        ld a,b
        or c
        jr nz,crc_block_byte
        exx
        ld (V_CRC),de
        ld (V_CRC+2),bc
        exx
        ret
