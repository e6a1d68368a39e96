# The patch banks of MIDI name documents as a plain XML reader sees them, for the
# patch-name tests: for each file given, a line "F <path>", then per bank
# "B <name hex> <bank number or -1>" and per named patch "P <program> <name hex>".
# Names are Mac Roman (unmappable characters as '?'), banks named by their first 31
# characters; a later bank of the same name replaces an earlier one.
import sys
import xml.etree.ElementTree as ET


def mac_roman(text):
    return text.encode('mac_roman', errors='replace')[:255]


def number(value):
    if value is None:
        return None
    text = value[:15].strip()
    return int(text) if text.isdigit() and int(text) <= 127 else None


def program_of(patch):
    program = number(patch.get('ProgramChange'))
    if program is not None:
        return program
    for commands in patch.findall('PatchMIDICommands'):
        for change in commands.findall('ProgramChange'):
            program = number(change.get('Number'))
            if program is not None:
                return program
    return None


def patches_of(patch_list):
    names = {}
    for patch in patch_list.iter('Patch'):
        program = program_of(patch)
        if patch.get('Name') is not None and program is not None:
            names[program] = mac_roman(patch.get('Name'))
    return names


def bank_number(bank):
    for commands in bank.findall('MIDICommands'):
        number_ = 0
        seen = False
        for change in commands.findall('ControlChange'):
            control, value = number(change.get('Control')), number(change.get('Value'))
            if control is None or value is None or control not in (0, 32):
                continue
            number_ = (number_ & 127) | (value << 7) if control == 0 else (number_ & ~127) | value
            seen = True
        return number_ if seen else -1
    return -1


def read(path):
    root = ET.parse(path).getroot()
    inside_banks = set()
    for bank in root.iter('PatchBank'):
        for patch_list in bank.findall('PatchNameList'):
            inside_banks.add(patch_list)
    named = {}
    for patch_list in root.iter('PatchNameList'):
        if patch_list not in inside_banks and patch_list.get('Name') is not None:
            named.setdefault(mac_roman(patch_list.get('Name')), {}).update(patches_of(patch_list))
    banks = {}
    for bank in root.iter('PatchBank'):
        if bank.get('Name') is None:
            continue
        names = {}
        for patch_list in bank.findall('PatchNameList'):
            names.update(patches_of(patch_list))
        for uses in bank.findall('UsesPatchNameList'):
            names.update(named.get(mac_roman(uses.get('Name') or ''), {}))
        key = mac_roman(bank.get('Name'))[:31]
        banks.pop(key, None)
        banks[key] = (bank_number(bank), {p: n for p, n in names.items() if n})
    return banks


for path in sys.argv[1:]:
    print('F', path)
    for name, (bank, names) in read(path).items():
        print('B', name.hex() or '-', bank)
        for program, text in sorted(names.items()):
            print('P', program, text.hex())
