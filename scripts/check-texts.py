#!/usr/bin/env python3
"""Every user-visible Japanese text in Sources/ is written one way: as the key of L() or loc(), so
that lupdate finds it (run with `-tr-function-alias qtTrId+=L,qtTrId+=loc`) and the program looks it
up by the same key. A Japanese literal elsewhere is reported with its place.

Usage: check-texts.py [tree] [--lupdate PATH]
With --lupdate, lupdate is run over the tree and every key written in L() or loc() must be among the
texts it found."""
import pathlib
import re
import subprocess
import sys
import tempfile

JAPANESE = re.compile(r'[\u3040-\u30ff\u3400-\u9fff\uff01-\uff60]')
LITERAL = re.compile(r'"(?:[^"\\\n]|\\.)*"')
# Never shown: the search keywords of the symbol and emoji catalogs are matched against what the user
# types, and the self-tests' menus live only for the run that checks them.
NEVER_SHOWN = {'EmojiCatalog.cpp', 'SymbolKeywords.cpp', 'SelfTests.cpp'}
# Log lines are for the developer and stay as written.
# A text the design keeps untranslated says so at the end of its line.
NOT_TRANSLATED = '// not translated'
LOG_CALL = re.compile(r'(\b(AppLog::\w+\(\)|log|logger\(\)|m_log)\s*\.\s*(error|warning|info|debug|notice|fault)\s*\(|\bq(C?)(Debug|Info|Warning|Critical)\b)')


def strip_comments(text):
    # Blank out comments, keeping offsets and string literals.
    out = []
    i, n = 0, len(text)
    while i < n:
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(''.join(c if c == '\n' else ' ' for c in text[i:j]))
            i = j
        elif text[i] == '"':
            m = LITERAL.match(text, i)
            j = m.end() if m else i + 1
            out.append(text[i:j])
            i = j
        elif text[i] == "'":
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == '\\' else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(text[i])
            i += 1
    return ''.join(out)


def literals_in_lookups(code):
    """The literals that are the key of an L() or loc() call, or marked for a later one with
    QT_TRID_NOOP() (adjacent literals included)."""
    keys = []
    for m in re.finditer(r'\b(L|loc|QT_TRID_NOOP)\(\s*', code):
        pos = m.end()
        parts = []
        while True:
            lit = LITERAL.match(code, pos)
            if not lit:
                break
            parts.append(lit)
            pos = lit.end()
            ws = re.compile(r'\s*').match(code, pos)
            pos = ws.end()
        if parts:
            keys.append(parts)
    return keys


def unescape(parts):
    return ''.join(bytes(p.group(0)[1:-1], 'utf-8').decode('unicode_escape').encode('latin-1').decode('utf-8') for p in parts)


def check(tree):
    faults, keys = [], set()
    for path in sorted((tree / 'Sources').rglob('*')):
        if path.suffix not in ('.cpp', '.hpp', '.h') or path.name in NEVER_SHOWN:
            continue
        raw = path.read_text(encoding='utf-8').split('\n')
        code = strip_comments('\n'.join(raw))
        inside = set()
        for parts in literals_in_lookups(code):
            for p in parts:
                inside.add(p.start())
            key = unescape(parts)
            if JAPANESE.search(key):
                keys.add(key)
        # Each file that looks a text up includes the helper itself, not through a unity batch.
        if re.search(r'\b(L|loc)\(', code) and path.name != 'Localization.hpp' \
                and '"Utilities/Localization.hpp"' not in '\n'.join(raw):
            faults.append(f'{path.relative_to(tree)}: uses L() or loc() without including Utilities/Localization.hpp')
        lines = code.split('\n')
        for lit in LITERAL.finditer(code):
            if lit.start() in inside or not JAPANESE.search(lit.group(0)):
                continue
            line_no = code.count('\n', 0, lit.start())
            if NOT_TRANSLATED in raw[line_no]:
                continue
            statement = code[max(code.rfind(';', 0, lit.start()), code.rfind('{', 0, lit.start()), code.rfind('}', 0, lit.start())) + 1:lit.end()]
            if LOG_CALL.search(statement):
                continue
            faults.append(f'{path.relative_to(tree)}:{line_no + 1}: {lit.group(0)[:60]}')
    return faults, keys


def lupdate_ids(tree, lupdate):
    with tempfile.TemporaryDirectory() as scratch:
        ts = pathlib.Path(scratch) / 'texts.ts'
        subprocess.run([lupdate, '-silent', '-recursive', str(tree / 'Sources'), '-extensions', 'cpp,hpp',
                        '-tr-function-alias', 'qtTrId+=L,qtTrId+=loc', '-ts', str(ts)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        import xml.etree.ElementTree as ET
        return {m.get('id') for m in ET.parse(ts).iter('message') if m.get('id')}


def main(argv):
    args = [a for a in argv[1:]]
    lupdate = None
    if '--lupdate' in args:
        i = args.index('--lupdate')
        lupdate = args[i + 1]
        del args[i:i + 2]
    tree = pathlib.Path(args[0] if args else pathlib.Path(__file__).resolve().parent.parent)
    faults, keys = check(tree)
    for fault in faults:
        print(f'texts: {fault}' if 'without including' in fault else f'texts: a Japanese text outside L()/loc(): {fault}',
              file=sys.stderr)
    if lupdate:
        # An XML attribute turns a line break into a space.
        flat = lambda text: re.sub(r'[\n\r\t]', ' ', text)
        missed = sorted({flat(k) for k in keys} - lupdate_ids(tree, lupdate))
        for key in missed:
            print(f'texts: lupdate does not find the key "{key[:60]}"', file=sys.stderr)
        faults += missed
    if faults:
        return 1
    print(f'texts: {len(keys)} Japanese keys, all looked up through L()/loc()')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
