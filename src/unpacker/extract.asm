extract_for_basic:
extract:
        ld a,3
        ld bc,0
        ret
next_stream_bytes:
        jp fail
