#!/usr/bin/env python3
"""Writes welcome.hz: the capture of a host's welcome screen, as a terminal would receive it.

Chinese text goes through iconv to GB2312, loses its high bits and is wrapped in ~{ ~}, which is how an
HZ host sends it. Run from anywhere: python3 resources/samples/make_welcome.py
"""
import pathlib
import subprocess

ESC = "\x1b"
CR_LF = "\r\n"


def hz(text):
    """Text with every stretch of Chinese in 7-bit HZ form."""
    out, run = [], []

    def flush():
        if run:
            gb = subprocess.run(["iconv", "-f", "UTF-8", "-t", "GB2312"], input="".join(run).encode(),
                                check=True, capture_output=True).stdout
            out.append("~{" + bytes(b & 0x7F for b in gb).decode("ascii") + "~}")
            run.clear()

    for ch in text:
        if ord(ch) < 128:
            flush()
            assert ch != "~", "a tilde would have to be sent as ~~"
            out.append(ch)
        else:
            run.append(ch)
    flush()
    return "".join(out)


def width(text):
    """Columns the received text takes: a Chinese character two, each delimiter two (shown as blanks)."""
    return len(hz(text))


def pad(text, columns):
    return hz(text) + " " * (columns - width(text))


def at(row, col):
    return f"{ESC}[{row};{col}H"


def boxed(row, text):
    return at(row, 3) + "| " + pad(text, 72) + " |"


screen = [
    # What a session shows before the host takes over the screen: the modem's replies.
    "ATZ" + CR_LF + "OK" + CR_LF + "ATDT 555 1843" + CR_LF + "CONNECT 9600" + CR_LF,
    f"{ESC}[2J{ESC}[H",
    # Title bar in inverse video, the whole width of the screen.
    f"{ESC}[7m" + pad("  Tavlin  |  HZ中文电子公告板|  RFC 1843", 80) + f"{ESC}[m",
    at(3, 3) + "+" + "-" * 74 + "+",
    boxed(4, ""),
    boxed(5, "欢迎光临！"),
    boxed(6, ""),
    boxed(7, "您好！这里的中文用HZ编码（RFC 1843）传送："),
    boxed(8, "国标汉字以七位字节发来，终端在显示时把它们还原。"),
    boxed(9, ""),
    boxed(10, ""),
    boxed(11, ""),
    boxed(12, ""),
    at(13, 3) + "+" + "-" * 74 + "+",
    # The menu, placed by cursor positioning inside the box.
    at(10, 8) + hz("[1]今日新闻"), at(10, 44) + hz("[2]留言板"),
    at(11, 8) + hz("[3]文件下载"), at(11, 44) + hz("[4]离开"),
    # A status line that the host first fills, then erases and writes again.
    at(15, 3) + hz("正在连接主机，请稍候") + "...",
    at(15, 3) + f"{ESC}[K" + hz("已连接。祝您使用愉快！"),
    at(17, 3) + hz("请选择") + "(1-4): ",
]

path = pathlib.Path(__file__).with_name("welcome.hz")
path.write_bytes("".join(screen).encode("ascii"))
print(f"wrote {path} ({path.stat().st_size} bytes)")
