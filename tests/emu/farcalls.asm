; A small 16-bit executable for the far-call rewrite: its main routine makes
; far calls into segment 0000 of the load image, each with a relocation
; entry for the call's segment word, and it holds a _nearfar routine, so the
; same program runs before and after the rewrite and must compute the same.
;
; Load image (offsets in the image):
;   0000  code, segment 0000 (main at 0000, _nearfar at 0180)
;   0200  data segment, paragraph 0020
;   0300  stack segment, paragraph 0030, 256 bytes
; Assembled with: nasm -f bin -o farcalls.exm farcalls.asm

bits 16

HEADER_PARAS  equ 4
HEADER_BYTES  equ HEADER_PARAS * 16
IMAGE_BYTES   equ 0x400
FILE_BYTES    equ HEADER_BYTES + IMAGE_BYTES
DATA_PARA     equ 0x20
STACK_PARA    equ 0x30
STACK_TOP     equ 0x100

; Results in the data segment.
R_SQUARE      equ 0x00    ; square of the stack argument
R_MIX_BX      equ 0x02    ; bx after mix
R_MIX_CX      equ 0x04    ; cx after mix
R_MIX_FLAGS   equ 0x06    ; flags inside mix, after its adc
R_AFTER_MIX   equ 0x08    ; flags in main after mix returned
R_OUTER       equ 0x0A    ; sum from the nested calls
R_INNER_LAST  equ 0x0C    ; the last value inner computed
P_AX          equ 0x10    ; registers on entry to peek
P_BX          equ 0x12
P_CX          equ 0x14
P_DX          equ 0x16
P_SI          equ 0x18
P_DI          equ 0x1A
P_BP          equ 0x1C
P_FLAGS       equ 0x1E
P_SP          equ 0x20
P_RET_IP      equ 0x22    ; the far return address peek was given
P_RET_CS      equ 0x24
P_CS          equ 0x26
R_SP_END      equ 0x28    ; sp at the end of main
R_MARK        equ 0x2A    ; set last: main ran to its end

; --- header -----------------------------------------------------------------
section header start=0
        db 'MZ'
        dw FILE_BYTES % 512         ; bytes in the last page
        dw (FILE_BYTES + 511) / 512 ; pages
        dw RELOC_COUNT
        dw HEADER_PARAS
        dw 0                        ; extra paragraphs needed
        dw 0xFFFF                   ; extra paragraphs wanted
        dw STACK_PARA               ; ss
        dw STACK_TOP                ; sp
        dw 0                        ; checksum
        dw main                     ; ip
        dw 0                        ; cs
        dw reloc_table              ; relocation table
        dw 0                        ; overlay
reloc_table:
        dw call_square + 3, 0
        dw call_mix + 3, 0
        dw call_peek + 3, 0
        dw call_outer + 3, 0
        dw call_inner + 3, 0
RELOC_COUNT equ ($ - reloc_table) / 4
        times HEADER_BYTES - ($ - $$) db 0

; --- code, segment 0000 -----------------------------------------------------
section code follows=header vstart=0

main:
        mov ax, cs
        add ax, DATA_PARA
        mov ds, ax

        ; An argument on the stack, removed by the far return.
        mov ax, 7
        push ax
call_square:
        call 0x0000:square_arg
        mov [R_SQUARE], ax

        ; Registers and the carry go into the call; flags come back out.
        mov bx, 0x1234
        mov cx, 0x0F0F
        stc
call_mix:
        call 0x0000:mix
        pushf
        pop word [R_AFTER_MIX]
        mov [R_MIX_BX], bx
        mov [R_MIX_CX], cx

        ; Every register and flag as they are at the call.
        mov ax, 0x8000
        add ax, ax                  ; carry, zero, overflow and parity set
        mov ax, 0xA1A1
        mov bx, 0xB2B2
        mov cx, 0xC3C3
        mov dx, 0xD4D4
        mov si, 0x5E5E
        mov di, 0x6F6F
        mov bp, 0x7A7A
        std
call_peek:
        call 0x0000:peek
        cld

        ; A far routine that makes far calls of its own.
        mov si, 3
call_outer:
        call 0x0000:outer
        mov [R_OUTER], ax

        mov [R_SP_END], sp
        mov word [R_MARK], 0x600D
        mov ax, 0x4C00
        int 0x21
        hlt

; ax = the square of the word argument on the stack.
square_arg:
        push bp
        mov bp, sp
        mov ax, [bp + 6]
        mul ax
        pop bp
        retf 2

; bx += cx + carry; cx rotated through the new carry; zero flag out.
mix:
        adc bx, cx
        pushf
        pop word [R_MIX_FLAGS]
        rcl cx, 1
        cmp bx, 0x2144
        retf

; Writes every register, the flags and the return address into the data
; segment; changes nothing.
peek:
        mov [P_AX], ax
        mov [P_BX], bx
        mov [P_CX], cx
        mov [P_DX], dx
        mov [P_SI], si
        mov [P_DI], di
        mov [P_BP], bp
        pushf
        pop word [P_FLAGS]
        mov [P_SP], sp
        push bp
        mov bp, sp
        mov ax, [bp + 2]
        mov [P_RET_IP], ax
        mov ax, [bp + 4]
        mov [P_RET_CS], ax
        mov ax, cs
        mov [P_CS], ax
        pop bp
        mov ax, [P_AX]
        retf

; ax = sum of inner(i) for i = si down to 1.
outer:
        xor ax, ax
outer_next:
        push ax
        mov ax, si
call_inner:
        call 0x0000:inner
        pop dx
        add ax, dx
        dec si
        jnz outer_next
        retf

; ax = ax * ax + 1.
inner:
        mul ax
        inc ax
        mov [R_INNER_LAST], ax
        retf

        times 0x180 - ($ - $$) db 0xCC

; Entered by a near call that is followed by the target offset word: turns
; the near return address into a far one behind that word and goes on at
; the target, with every register and flag as they were at the call. Only
; instructions that leave the flags alone are used.
_nearfar:
        push ax                     ; room for the return offset
        push ax                     ; room for the target
        push bp
        push bx
        push ax
        mov bp, sp                  ; ax, bx, bp, target, offset, return
        mov bx, [bp + 10]           ; the address of the target word
        mov ax, [cs:bx]
        mov [bp + 6], ax
        lea bx, [bx + 2]
        mov [bp + 8], bx
        mov [bp + 10], cs
        pop ax
        pop bx
        pop bp
        ret                         ; to the target, leaving a far return

        times 0x200 - ($ - $$) db 0xCC

; --- data segment, paragraph 0020 -------------------------------------------
data:
        times 0x100 db 0

; --- stack segment, paragraph 0030 ------------------------------------------
        times 0x100 db 0
