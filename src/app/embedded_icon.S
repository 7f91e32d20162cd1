/* The application icon group, compiled into the program. */
.section .rodata
.global ravlo_icon_ico
.global ravlo_icon_ico_end
.balign 16
ravlo_icon_ico:
.incbin "icons/icon.ico"
ravlo_icon_ico_end:
.byte 0
.section .note.GNU-stack,"",@progbits
