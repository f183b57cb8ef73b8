#!/usr/bin/python3
"""Writes the data of the sample company "Distribuciones Meseta" (alias "Demo").

A distributor of fuels and lubricants around Madrid: customers' orders over three days, the
fleet of tank trailers and rigid trucks, two warehouses with their products, the customers'
days off, the company's gazetteer and places table, its saved import filters, the database its
reports read, its batch settings and its data definitions. Everything
comes from a fixed seed and the word lists below, so a rerun writes the same bytes (the
reports database too). Names of
customers, streets and drivers are invented; towns are real, with approximate coordinates.

Usage: make-sample-company.py [--region monaco] [OUTPUT]   (default: the repository's samples/)
The files go under OUTPUT/Demo/; the counts are printed as "name=value" lines. With
--region monaco the same company serves Monaco and the towns around it instead (its towns, depots
and a spread of a few hundred metres), so it can be planned on the roads of a small extract.
"""

import datetime
import math
import os
import random
import sqlite3
import sys

SEED = 20270301
FIRST_DAY = datetime.date(2027, 3, 1)  # a Monday
PLANNING_DAYS = 3
ORDER_COUNT = 200
CUSTOMER_COUNT = 140
GEOCODED_ORDERS = 5

# ---- Places -------------------------------------------------------------------------------

# Town, postcode, longitude, latitude (town centre, approximate).
TOWNS = [
    ("Madrid", "28005", -3.7038, 40.4168),
    ("Alcalá de Henares", "28801", -3.3640, 40.4818),
    ("Móstoles", "28931", -3.8649, 40.3223),
    ("Getafe", "28901", -3.7325, 40.3057),
    ("Leganés", "28911", -3.7635, 40.3272),
    ("Fuenlabrada", "28941", -3.7997, 40.2842),
    ("Alcorcón", "28921", -3.8249, 40.3459),
    ("Torrejón de Ardoz", "28850", -3.4797, 40.4597),
    ("Coslada", "28820", -3.5613, 40.4238),
    ("Las Rozas de Madrid", "28231", -3.8736, 40.4929),
    ("Majadahonda", "28220", -3.8720, 40.4735),
    ("Pozuelo de Alarcón", "28223", -3.8136, 40.4350),
    ("Tres Cantos", "28760", -3.7096, 40.6007),
    ("Alcobendas", "28100", -3.6415, 40.5475),
    ("San Sebastián de los Reyes", "28700", -3.6253, 40.5474),
    ("Collado Villalba", "28400", -4.0042, 40.6336),
    ("Aranjuez", "28300", -3.6024, 40.0311),
    ("Valdemoro", "28340", -3.6784, 40.1908),
    ("Parla", "28980", -3.7676, 40.2380),
    ("Pinto", "28320", -3.6996, 40.2415),
    ("Arganda del Rey", "28500", -3.4378, 40.3008),
    ("Rivas-Vaciamadrid", "28521", -3.5196, 40.3266),
    ("Navalcarnero", "28600", -4.0139, 40.2888),
    ("Colmenar Viejo", "28770", -3.7660, 40.6590),
    ("San Lorenzo de El Escorial", "28200", -4.1473, 40.5914),
    ("Boadilla del Monte", "28660", -3.8785, 40.4050),
    ("Torrelodones", "28250", -3.9264, 40.5780),
    ("Ciempozuelos", "28350", -3.6180, 40.1596),
    ("Azuqueca de Henares", "19200", -3.2646, 40.5650),
    ("Guadalajara", "19001", -3.1672, 40.6327),
    ("Toledo", "45001", -4.0273, 39.8628),
    ("Illescas", "45200", -3.8454, 40.1226),
    ("Segovia", "40001", -4.1184, 40.9429),
]

# How far from its town's centre a customer lies, and an address from its customer, in km.
SPREAD_KM = 3.0
ADDRESS_KM = 1

# The same company around Monaco (points on or near streets): town, postcode, longitude, latitude.
MONACO_TOWNS = [
    ("Monte-Carlo", "98000", 7.4277, 43.7396),
    ("La Condamine", "98000", 7.4240, 43.7350),
    ("Fontvieille", "98000", 7.4150, 43.7290),
    ("Larvotto", "98000", 7.4325, 43.7475),
    ("Moneghetti", "98000", 7.4196, 43.7387),
    ("Beausoleil", "06240", 7.4225, 43.7430),
    ("Cap-d'Ail", "06320", 7.4040, 43.7225),
    ("La Turbie", "06320", 7.4003, 43.7453),
    ("Roquebrune-Cap-Martin", "06190", 7.4610, 43.7620),
]

STREET_TYPES = ["Calle", "Avenida", "Camino", "Paseo", "Carretera"]
STREET_NAMES = [
    "de los Almendros", "del Olivar", "de la Encina", "del Pinar", "de las Eras",
    "del Molino", "de la Fragua", "del Arroyo", "de los Tejares", "de la Vega",
    "del Romero", "de la Retama", "de los Alfares", "del Cierzo", "de la Noria",
    "de las Acacias", "del Espliego", "de la Cañada", "del Lavadero", "de los Huertos",
]

# ---- Products -------------------------------------------------------------------------------

# Code, name, kind, density (kg per litre; kg per pallet for lubricants), stock, cost, loading
# speed in litres per minute: the Tanks profile times every load as a full trailer at the first
# line's speed, so these load a tanker in about half an hour (at 45 it stood there nine hours).
BULK = "bulk"
PALLETS = "pallets"
PRODUCTS = [
    ("GO-A", "Gasóleo A", BULK, 0.835, 400000, 1.12, 750),
    ("GO-C", "Gasóleo C", BULK, 0.850, 250000, 0.98, 750),
    ("GAS-95", "Gasolina 95", BULK, 0.745, 220000, 1.31, 667),
    ("ADBLUE", "AdBlue", BULK, 1.090, 60000, 0.45, 500),
    ("LUB-15W40", "Aceite motor 15W-40", PALLETS, 720, 300, 950.0, 167),
    ("LUB-HV46", "Aceite hidráulico HV46", PALLETS, 760, 200, 820.0, 167),
    ("GRASA-EP2", "Grasa de litio EP2", PALLETS, 640, 120, 1100.0, 167),
]
PRODUCT = {code: (name, kind, density) for code, name, kind, density, *_ in PRODUCTS}
PALLET_LITRES = 800  # what one pallet of drums or pails holds

# ---- Customers ------------------------------------------------------------------------------

# Kind: name prefixes, products (code, lowest, highest litres or pallets), service minutes and
# the customer's opening hours; some customers close at midday and have two windows.
KINDS = {
    "station": (["Estación de Servicio", "Área de Servicio"],
                [("GO-A", 3000, 7000), ("GAS-95", 2000, 6000), ("ADBLUE", 500, 1500)],
                25, ("06:00", "22:00")),
    "haulier": (["Transportes", "Logística"],
                [("GO-A", 3000, 7000), ("ADBLUE", 500, 1500)],
                20, ("06:00", "18:00")),
    "farm": (["Cooperativa Agrícola", "Granja", "Explotación"],
             [("GO-A", 1500, 4000), ("GO-C", 1500, 4000)],
             20, ("07:00", "18:00")),
    "heating": (["Comunidad de Propietarios", "Residencia", "Colegio", "Hotel"],
                [("GO-C", 1500, 5000)],
                15, ("08:00", "18:00")),
    "workshop": (["Talleres", "Recambios", "Mecánica"],
                 [("LUB-15W40", 1, 3), ("LUB-HV46", 1, 3), ("GRASA-EP2", 1, 2)],
                 15, ("08:00", "19:00")),
}
MIDDAY_BREAK = ("13:00", "15:00")
TWO_WINDOWS_SHARE = 0.3
KIND_SHARE = ["station"] * 4 + ["haulier"] * 3 + ["farm"] * 3 + ["heating"] * 3 + ["workshop"] * 4

NAME_WORDS = [
    "Alameda", "Berrocal", "Cárcava", "Dehesa", "Encinar", "Fresneda", "Gredal", "Hontanar",
    "Jaral", "Lagunilla", "Majuelo", "Navazo", "Olmeda", "Peñuelas", "Quejigal", "Robledal",
    "Sabinar", "Tomillar", "Umbría", "Valhondo", "Zarzal", "Alcornocal", "Barranco", "Cerrillo",
    "Espartal", "Madroñal", "Navalón", "Pedregal", "Retamar", "Solana",
]
WINDOW_SHIFTS = [0, 30, 60]  # minutes a single window opens later than its kind's
DAY_OFF_REASONS = ["Cierre por inventario", "Fiesta local", "Obras en el acceso"]
DAY_OFF_CUSTOMERS = 6

# ---- Fleet ----------------------------------------------------------------------------------

# Warehouse code, name, town, postcode, street, number, longitude, latitude, docks.
WAREHOUSES = [
    ("MAD", "Depósito Villaverde", "Madrid", "28021", "Calle de los Tejares", "14",
     -3.6955, 40.3452, 4),
    ("ALC", "Depósito Alcalá", "Alcalá de Henares", "28806", "Camino del Espartal", "3",
     -3.3925, 40.4962, 3),
]

MONACO_WAREHOUSES = [
    ("MAD", "Depósito Fontvieille", "Fontvieille", "98000", "Calle de los Tejares", "14",
     7.4165, 43.7305, 4),
    ("ALC", "Depósito Beausoleil", "Beausoleil", "06240", "Camino del Espartal", "3",
     7.4235, 43.7440, 3),
]

REGIONS = {"monaco": (MONACO_TOWNS, MONACO_WAREHOUSES, 0.4, 0.2)}

# Trailer type: code prefix, compartments (litres; the largest gets the big compartment's rule),
# kg, litres, pallets, in bulk, allowed product types (bit 1 bulk fuels, bit 2 pallets).
BIG_TANK_RULE = 1000000
TRAILERS = {
    "tank3": ("CIS", [8000, 6000, 4000], 15500, 18000, 0, 1, 1),
    "tank4": ("CIS", [9000, 8000, 7000, 6000], 25000, 30000, 0, 1, 1),
    "tank5": ("CIS", [9000, 8000, 7000, 5000, 3000], 26000, 32000, 0, 1, 1),
    "rigid": ("RIG", [], 10000, 16000, 14, 0, 2),
}
# Per warehouse: the trailer types of its lorries, each with one driver.
FLEET = {
    "MAD": ["tank5", "tank5", "tank4", "tank4", "tank3", "tank3", "rigid", "rigid", "rigid"],
    "ALC": ["tank5", "tank4", "tank4", "tank3", "rigid", "rigid"],
}
SHIFTS = [("05:30", "15:30"), ("06:00", "16:00"), ("07:00", "17:00"), ("08:00", "18:00")]
FIRST_NAMES = ["Ana", "Luis", "Marta", "Javier", "Elena", "Pablo", "Lucía", "Sergio", "Irene",
               "Rubén", "Nuria", "Óscar", "Carmen", "Diego", "Rocío", "Álvaro"]
SURNAMES = ["Robledo", "Cañizares", "Montalvo", "Peñalver", "Quintanar", "Valdivieso",
            "Arévalo", "Buendía", "Villalta", "Escobedo", "Sotomayor", "Landete"]
PLATE_LETTERS = "BCDFGHJKLMNPRSTVWXYZ"


def day_text(offset):
    return (FIRST_DAY + datetime.timedelta(days=offset)).strftime("%d/%m/%Y")


def near(rng, longitude, latitude, km):
    """A point at most `km` from the given one."""
    distance = km * math.sqrt(rng.random())
    angle = rng.random() * 2 * math.pi
    north = distance * math.sin(angle) / 111.2
    east = distance * math.cos(angle) / (111.2 * math.cos(math.radians(latitude)))
    return longitude + east, latitude + north


def shifted(time, minutes):
    hours, rest = map(int, time.split(":"))
    total = hours * 60 + rest + minutes
    return "%02d:%02d" % (total // 60, total % 60)


def make_customers(rng):
    customers = []
    used_names = set()
    for number in range(1, CUSTOMER_COUNT + 1):
        kind = rng.choice(KIND_SHARE)
        prefixes, _, minutes, window = KINDS[kind]
        while True:
            name = "%s %s" % (rng.choice(prefixes), rng.choice(NAME_WORDS))
            if name not in used_names:
                used_names.add(name)
                break
        town, postcode, longitude, latitude = rng.choice(TOWNS)
        longitude, latitude = near(rng, longitude, latitude, SPREAD_KM)
        start, end = window
        if kind != "station" and rng.random() < TWO_WINDOWS_SHARE:
            windows = [(start, MIDDAY_BREAK[0]), (MIDDAY_BREAK[1], end)]
        else:
            shift = rng.choice(WINDOW_SHIFTS)
            windows = [(shifted(start, shift), end)]
        customers.append({
            "code": "CLI-%04d" % number,
            "kind": kind,
            "name": name,
            "town": town,
            "postcode": postcode,
            "street": "%s %s" % (rng.choice(STREET_TYPES), rng.choice(STREET_NAMES)),
            "number": str(rng.randint(1, 120)),
            "longitude": longitude,
            "latitude": latitude,
            "minutes": minutes + rng.choice([0, 5, 10]),
            "windows": windows,
            "geocoded": False,
            "day_off": None,
        })
    return customers


def mark_geocoded(rng, customers):
    """Customers whose orders come with an address only: each found once in the gazetteer.

    Their streets are made unique in their postcode, so the gazetteer offers one candidate."""
    chosen = rng.sample([c for c in customers if c["kind"] != "workshop"], GEOCODED_ORDERS)
    for index, customer in enumerate(chosen):
        customer["geocoded"] = True
        customer["street"] = "Calle de la %s" % ["Amapola", "Azucena", "Camelia", "Gardenia",
                                                 "Magnolia"][index]
    return chosen


def mark_days_off(rng, customers):
    candidates = [c for c in customers if not c["geocoded"]]
    for customer in rng.sample(candidates, DAY_OFF_CUSTOMERS):
        customer["day_off"] = rng.randrange(PLANNING_DAYS)


def order_days(rng, customer):
    """From and to days inside the period; a customer's day off never covers them all."""
    while True:
        first = rng.randrange(PLANNING_DAYS)
        last = min(first + rng.choice([0, 0, 1, 2]), PLANNING_DAYS - 1)
        if customer["day_off"] is None or not first == last == customer["day_off"]:
            return first, last


def order_lines(rng, customer):
    _, products, _, _ = KINDS[customer["kind"]]
    count = rng.randint(1, len(products))
    lines = []
    for code, lowest, highest in rng.sample(products, count):
        name, kind, density = PRODUCT[code]
        if kind == BULK:
            litres = rng.randrange(lowest, highest + 1, 500)
            lines.append((code, name, round(litres * density), litres, 0, 1, 1))
        else:
            pallets = rng.randint(lowest, highest)
            lines.append((code, name, round(pallets * density), pallets * PALLET_LITRES,
                          pallets, 0, 2))
    return lines


def nearest_warehouse(customer):
    def distance(warehouse):
        return math.hypot(warehouse[6] - customer["longitude"], warehouse[7] - customer["latitude"])
    return min(WAREHOUSES, key=distance)[0]


ORDER_COLUMNS = [
    "ORDER_CODE", "PARTITION_NUMBER", "ORDER_TYPE", "CUSTOMER_CODE", "CUSTOMER_NAME",
    "CUSTOMER_CITY", "CUSTOMER_CP", "CUSTOMER_STREET", "CUSTOMER_LONGITUDE", "CUSTOMER_LATITUDE",
    "CUSTOMER_TIME", "WAREHOUSE_CODE", "PRODUCT_CODE", "PRODUCT_NAME", "PRODUCT_QUANTITY",
    "PRODUCT_VOLUME", "PRODUCT_SURFACE", "PRODUCT_PARTITION",
    "PRODUCT_CONDITIONED_INCOMPATIBILITY_GROUP_LAST_UNLOAD",
    "PRODUCT_CONDITIONED_INCOMPATIBILITY_GROUP_LAST_TRIP", "PRODUCT_INCOMPATIBILITY_GROUP",
    "ORDER_PRIORITY", "FROM_DAY", "TO_DAY", "RELATION_CODE", "ASSIGNED", "ASSIGNED_TRUCK",
    "ASSIGNED_TRAILER", "ASSIGNED_DRIVER", "ASSIGNED_TRIP", "ORDER_DEACTIVATED",
    "SERVICE_COMMENTS1", "SERVICE_COMMENTS2",
    # The company's own columns after the standard ones.
    "CUSTOMER_START_TIME", "CUSTOMER_END_TIME", "PRODUCT_IN_BULK", "PRODUCT_TYPE",
]
STANDARD_ORDER_COLUMNS = 33

RESOURCE_COLUMNS = [
    "TRUCK_PLATE", "TRUCK_CODE", "TRUCK_BASE_CODE", "TRUCK_BASE_NAME", "TRUCK_BASE",
    "TRUCK_BASE_LONGITUDE", "TRUCK_BASE_LATITUDE", "TRUCK_KM_COST", "SPEED_LEVEL_ID",
    "TRAILER_PLATE", "TRAILER_CODE", "TRAILER_CAPACITY", "DRIVER_CODE", "DRIVER_NAME",
    "DRIVER_START", "DRIVER_END", "DRIVER_BASE_CODE", "DRIVER_HOURLY_COST",
    "RESOURCE_DEACTIVATED", "RESOURCE_FROZEN", "RESOURCE_FICTITIOUS", "DRIVER_PRIORITY",
    "TRANSPORT_CARD_TYPE", "PROVINCIA_TARJETA_COMARCAL", "TRANSPORT_CARD_CODE",
    # The company's own columns after the standard ones.
    "TRAILER_CAPACITY2", "TRAILER_CAPACITY3", "TRAILER_IN_BULK", "ALLOWED_PRODUCT_TYPES",
    "TANKS", "TANKS_IDS", "COMPARTMENT_RULES",
]
STANDARD_RESOURCE_COLUMNS = 25


def coordinate(value):
    return "%.5f" % value


def make_orders(rng, customers):
    """One order per customer, then a second one for some of them."""
    chosen = list(customers)
    ordinary = [c for c in customers if not c["geocoded"]]
    chosen += rng.sample(ordinary, ORDER_COUNT - len(customers))
    orders = []
    for number, customer in enumerate(chosen, start=1):
        first, last = order_days(rng, customer)
        orders.append({"code": "PED-%04d" % number, "customer": customer,
                       "first": first, "last": last, "lines": order_lines(rng, customer)})
    return orders


def order_records(orders):
    rows = []
    for order in orders:
        customer = order["customer"]
        located = not customer["geocoded"]
        starts = ",".join(start for start, _ in customer["windows"])
        ends = ",".join(end for _, end in customer["windows"])
        for code, name, kilograms, litres, pallets, bulk, product_type in order["lines"]:
            rows.append([
                order["code"], "0", "0", customer["code"], customer["name"], customer["town"],
                customer["postcode"], "%s %s" % (customer["street"], customer["number"]),
                coordinate(customer["longitude"]) if located else "",
                coordinate(customer["latitude"]) if located else "",
                str(customer["minutes"]), nearest_warehouse(customer), code, name,
                str(kilograms), str(litres), str(pallets), "0", "", "", "", "1",
                day_text(order["first"]), day_text(order["last"]), "", "0", "", "", "", "-1", "0",
                "", "", starts, ends, str(bulk), str(product_type),
            ])
    return rows


def plate(rng, used):
    while True:
        text = "%04d-%s" % (rng.randint(1000, 9999),
                            "".join(rng.choice(PLATE_LETTERS) for _ in range(3)))
        if text not in used:
            used.add(text)
            return text


def make_fleet(rng):
    rows = []
    used_plates = set()
    used_names = set()
    counters = {}
    driver_number = 0
    for warehouse in WAREHOUSES:
        code, name, town = warehouse[0], warehouse[1], warehouse[2]
        longitude, latitude = warehouse[6], warehouse[7]
        for kind in FLEET[code]:
            prefix, tanks, kilograms, litres, pallets, bulk, types = TRAILERS[kind]
            counters[prefix] = counters.get(prefix, 0) + 1
            driver_number += 1
            while True:
                driver = "%s %s" % (rng.choice(FIRST_NAMES), rng.choice(SURNAMES))
                if driver not in used_names:
                    used_names.add(driver)
                    break
            start, end = rng.choice(SHIFTS)
            truck_plate = plate(rng, used_plates)
            # The largest compartment is the big one, filled first.
            rules = [BIG_TANK_RULE if capacity == max(tanks) else 0 for capacity in tanks]
            rows.append([
                truck_plate, "TR-%s-%02d" % (prefix, counters[prefix]), code, name, town,
                coordinate(longitude), coordinate(latitude),
                "1.25" if bulk else "0.95", "1", "R-" + truck_plate,
                "%s-%02d" % (prefix, counters[prefix]), str(kilograms),
                "CON-%02d" % driver_number, driver, start, end, code,
                "16" if bulk else "14", "0", "0", "0", "0", "0", "0", "",
                str(litres), str(pallets), str(bulk), str(types),
                ",".join(str(capacity) for capacity in tanks),
                ",".join(str(index) for index in range(len(tanks))),
                ",".join(str(rule) for rule in rules),
            ])
    return rows


def warehouse_records():
    rows = []
    for code, name, town, postcode, street, number, longitude, latitude, docks in WAREHOUSES:
        rows.append([code, name, "", town, postcode, "%s %s" % (street, number), "34",
                     coordinate(longitude), coordinate(latitude), "", "30", "5", "10", "", "",
                     "05:00", "21:00", str(docks), "0", "0", "D-" + code, ""])
    return rows


def product_records():
    rows = []
    for warehouse in WAREHOUSES:
        for code, name, _, _, stock, cost, speed in PRODUCTS:
            rows.append([warehouse[0], code, name, str(stock), "%.2f" % cost, str(speed)])
    return rows


def days_off_records(customers):
    rows = []
    for customer in customers:
        if customer["day_off"] is not None:
            day = day_text(customer["day_off"])
            reason = DAY_OFF_REASONS[int(customer["code"][-1]) % len(DAY_OFF_REASONS)]
            rows.append([customer["code"], day, day, reason])
    return rows


def gazetteer_records(rng, geocoded):
    """The five addresses, each beside another street of its postcode, and the towns' centres."""
    rows = [["COUNTRY", "POSTCODE", "CITY", "SUBURB", "STREET", "NUMBER", "LONGITUDE",
             "LATITUDE"]]
    for customer in geocoded:
        other_longitude, other_latitude = near(rng, customer["longitude"], customer["latitude"],
                                               ADDRESS_KM)
        rows.append(["34", customer["postcode"], customer["town"], "", "Avenida del Ferial",
                     "2", coordinate(other_longitude), coordinate(other_latitude)])
        rows.append(["34", customer["postcode"], customer["town"], "", customer["street"],
                     customer["number"], coordinate(customer["longitude"]),
                     coordinate(customer["latitude"])])
    return rows


LOCATION_COLUMNS = [
    "LOCATION_TYPE", "LOCATION_CODE", "LOCATION_NAME", "LOCATION_ID", "LOCATION_CITY",
    "LOCATION_CP", "LOCATION_SUBURB", "LOCATION_STREET", "LOCATION_STREETNR", "LOCATION_COUNTRY",
    "LOCATION_LONGITUDE", "LOCATION_LATITUDE", "LOCATION_NODE_CODE", "LOCATION_TIME",
    "LOCATION_PARKING_TIME", "LOCATION_FEEDBACK_CODE", "LOCATION_PHONE_NUMBER",
    "LOCATION_START_TIME", "LOCATION_END_TIME",
]
CUSTOMER_PLACE, WAREHOUSE_PLACE = "0", "1"


def location_records(customers):
    """The places a code looks up: the warehouses and the customers the orders locate.

    The customers whose orders come with an address only are left to the gazetteer, so an import
    still asks for them; the others are as their orders give them, so the plan does not change."""
    rows = [LOCATION_COLUMNS]
    for code, name, town, postcode, street, number, longitude, latitude, _ in WAREHOUSES:
        rows.append([WAREHOUSE_PLACE, code, name, "", town, postcode, "", street, number, "34",
                     coordinate(longitude), coordinate(latitude), "", "30", "5", "", "", "05:00",
                     "21:00"])
    for customer in customers:
        if customer["geocoded"]:
            continue
        rows.append([CUSTOMER_PLACE, customer["code"], customer["name"], "", customer["town"],
                     customer["postcode"], "", customer["street"], customer["number"], "34",
                     coordinate(customer["longitude"]), coordinate(customer["latitude"]), "",
                     str(customer["minutes"]), "", "", "",
                     ",".join(start for start, _ in customer["windows"]),
                     ",".join(end for _, end in customer["windows"])])
    return rows


# The order import's saved filters, one per warehouse and one that keeps every order.
def filters_text():
    return (
        "; The filters the order import offers (the simple filter lists them by name).\n"
        "[KEEP_CUSTOMER_FILTERS_ORDERS]\n"
        "All orders=##\n"
        + "".join("%s=##WAREHOUSE_CODE = %s\n" % (name, code)
                  for code, name, *_ in WAREHOUSES)
    )


# The reports database: the plan's stops and drivers as a report command writes them (the
# temporary results), keyed so that a report's run replaces the company's earlier rows.
REPORT_TABLES = [
    ("SCHEDULING_RESULT_TMP", "SchedulingResult",
     "EMPRESA,ABSOLUTE_TRIP_NUMBER,ABSOLUTE_SUBTRIP_NUMBER",
     [("EMPRESA", "VARCHAR(100)"), ("DATE", "VARCHAR(10)"), ("CREATION_ID", "INTEGER"),
      ("ABSOLUTE_TRIP_NUMBER", "INTEGER"), ("ABSOLUTE_SUBTRIP_NUMBER", "INTEGER"),
      ("DRIVER_ID", "VARCHAR(30)"), ("DRIVER_NAME", "VARCHAR(100)"),
      ("TRUCK_PLATE", "VARCHAR(30)"), ("TRIP_NUMBER", "INTEGER"),
      ("ORDER_CODE", "VARCHAR(30)"), ("CUSTOMER_CODE", "VARCHAR(30)"),
      ("CUSTOMER_NAME", "VARCHAR(100)"), ("CUSTOMER_CITY", "VARCHAR(100)"),
      ("ARRIVAL_DATE_TO_CUSTOMER", "VARCHAR(10)"), ("ARRIVAL_TIME_TO_CUSTOMER", "VARCHAR(5)"),
      ("KM_TO_CUSTOMER", "DOUBLE PRECISION")]),
]
REPORTS_DATABASE = "Reports.db"


def write_reports_database(folder):
    path = os.path.join(folder, REPORTS_DATABASE)
    if os.path.exists(path):
        os.remove(path)
    database = sqlite3.connect(path)
    for _, table, key, columns in REPORT_TABLES:
        database.execute("CREATE TABLE %s (%s, PRIMARY KEY (%s))" % (
            table, ", ".join("%s %s" % column for column in columns), key))
    database.commit()
    database.close()


def report_definitions_text():
    text = (
        "; The reports' database (SQLite through its ODBC driver; the program runs in its own\n"
        "; folder): a report command writes the plan's stops into it before it queries them.\n"
    )
    for name, table, key, columns in REPORT_TABLES:
        text += (
            "[%s_FORMAT]\nTYPE=DATABASE\nFILENAME=Driver=SQLite3;Database=Demo/%s\n"
            "TABLENAME=%s\nKEY=%s\nDELETE=EMPRESA\n\n[%s]\n" % (
                name, REPORTS_DATABASE, table, key, name)
            + "".join("%s=%s\n" % (column, column) for column, _ in columns)
        )
    return text


# The result files of a saved plan: definition, comment line (or None), file, columns after the
# common three.
COMMON_RESULT_COLUMNS = ["DATE", "CREATION_ID", "EMPRESA"]
RESULT_OUTPUTS = [
    ("CUSTOMER_DRIVER_SUMMARY", "A workbook: its rows are never deleted, a save of the same day "
     "updates its drivers' rows.", "CustomerDriverSummary.xlsx",
     COMMON_RESULT_COLUMNS + ["DRIVER_ID", "VEHICLE_ID", "START_TIME", "END_TIME"]),
    ("CUSTOMER_DRIVER_TRIP_SUMMARY", None, "CustomerDriverTripSummary.txt",
     COMMON_RESULT_COLUMNS),
    ("CUSTOMER_SCHEDULING_RESULT", None, "CustomerSchedulingResult.txt",
     COMMON_RESULT_COLUMNS + ["ORDER_CODE", "CUSTOMER_CODE", "STOP_POINT_TYPE", "TRIP_NUMBER",
                              "SUBTRIP_NUMBER", "ARRIVAL_TIME_TO_CUSTOMER", "DRIVER_ID"]),
    ("TANKS_SUMMARY", None, "TanksSummary.txt",
     COMMON_RESULT_COLUMNS + ["TRAILER_PLATE", "TANK_CAP1", "TANK_ID", "LAST_IF"]),
    ("PRODUCTS_IN_TANKS_SUMMARY", None, "ProductsInTanksSummary.txt",
     COMMON_RESULT_COLUMNS + ["TRAILER_PLATE", "TRIP_NUMBER", "TANK_ID", "ORDER_CODE",
                              "PRODUCT_NAME", "CANTIDAD"]),
    ("OUTPUTFILE", "The orders as another installation imports them.", "OutputFile.txt",
     COMMON_RESULT_COLUMNS + ["SERVICE_DATE", "ORDER_CODE", "RESOURCE_CODE", "DRIVER_CODE", "TRIP",
                              "ARRIVAL_TIME"]),
    ("STOP_POINTS_OUTPUT", "Every stop of the saved plan, pauses left out, for the dispatchers' "
     "own tools.", "StopPoints.txt",
     ["DRIVER_CODE", "TRUCK_PLATE", "STOP_POINT_START", "LOCATION_NAME"]),
]


# Workbook results: the sheet and the KEY that finds a row again.
RESULT_WORKBOOKS = {"CUSTOMER_DRIVER_SUMMARY": ("DriverSummary", "DATE,DRIVER_ID,VEHICLE_ID")}


def result_definition(name, comment, file_name, columns):
    if name in RESULT_WORKBOOKS:
        sheet, key = RESULT_WORKBOOKS[name]
        return (
            ("; %s\n" % comment if comment else "")
            + "[%s_FORMAT]\nTYPE=EXCEL\nTABLENAME=%s\nKEY=%s\nFILENAME=../Outputs/%s\n\n[%s]\n"
            % (name, sheet, key, file_name, name)
            + "".join("%s=%s\n" % (column, column) for column in columns)
        )
    return (
        ("; %s\n" % comment if comment else "")
        + "[%s_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\nHEADERSIZE=1\nBUILD_HEADER=%s\n"
        "FILENAME=../Outputs/%s\n\n[%s]\n" % (name, ";".join(columns), file_name, name)
        + "".join("%s=%d\n" % (column, index) for index, column in enumerate(columns, start=1))
    )


def definitions_text():
    def fields(columns, first):
        return "".join("%s=%d\n" % (name, index)
                       for index, name in enumerate(columns[first:], start=first + 1))
    return (
        "; Distribuciones Meseta's own data definitions, read before the program's Data.ini.\n"
        "; Written by tools/make-sample-company.py with the data; files are relative to this\n"
        "; file's folder. The orders and the fleet keep the standard columns and add their\n"
        "; own after them: the customers' windows (lists separated by commas), the lines'\n"
        "; bulk and product type, the trailers' volume, pallets and compartments.\n"
        "\n"
        "; The value formats of this file's definitions, as the program's own.\n"
        "[BOOL]\n"
        "DEFAULT=1,0\n"
        "\n"
        "[TIME]\n"
        "DEFAULT=HH:MM\n"
        "\n"
        "[DATE]\n"
        "DEFAULT=DD/MM/YYYY\n"
        "\n"
        "[COORDENATES]\n"
        "DEFAULT=dd.dddddd\n"
        "\n"
        "[DECIMALS]\n"
        "DEFAULT=6\n"
        "\n"
        "[DEFAULT]\n"
        "DECIMAL_SEP=.\n"
        "\n"
        "[CUSTOMER_ORDERS_FORMAT]\n"
        "INCLUDE_SECTION=ORDER_FIELDS\n"
        "TYPE=ASCII\n"
        "SEPARATOR=;\n"
        "LIST_SEP=,\n"
        "LISTS_IN_SAMELINE=CUSTOMER_START_TIME,CUSTOMER_END_TIME\n"
        "KEY=ORDER_CODE\n"
        "FILENAME=../Orders.ord\n"
        "\n"
        "[CUSTOMER_ORDERS]\n"
        + fields(ORDER_COLUMNS, STANDARD_ORDER_COLUMNS) +
        "\n"
        "[CUSTOMER_RESOURCES_FORMAT]\n"
        "INCLUDE_SECTION=RESOURCE_FIELDS\n"
        "TYPE=ASCII\n"
        "SEPARATOR=;\n"
        "LIST_SEP=,\n"
        "LISTS_IN_SAMELINE=TANKS,TANKS_IDS,COMPARTMENT_RULES\n"
        "FILENAME=../Fleet.veh\n"
        "\n"
        "[CUSTOMER_RESOURCES]\n"
        + fields(RESOURCE_COLUMNS, STANDARD_RESOURCE_COLUMNS) +
        "\n"
        "; A plan's own orders and fleet files keep the added columns too: a plan opened\n"
        "; again has its customers' windows and its trailers' compartments, and its orders\n"
        "; placed by hand their places in their trips.\n"
        "[INT_ORDERS_FORMAT]\n"
        "INCLUDE_SECTION=ORDER_FIELDS\n"
        "TYPE=ASCII\n"
        "SEPARATOR=;\n"
        "LIST_SEP=,\n"
        "LISTS_IN_SAMELINE=CUSTOMER_START_TIME,CUSTOMER_END_TIME\n"
        "KEY=ORDER_CODE\n"
        "\n"
        "[INT_ORDERS]\n"
        + fields(ORDER_COLUMNS, STANDARD_ORDER_COLUMNS) +
        "ASSIGNED_SUBTRIP=%d\n" % (len(ORDER_COLUMNS) + 1) +
        "\n"
        "[INT_RESOURCES_FORMAT]\n"
        "INCLUDE_SECTION=RESOURCE_FIELDS\n"
        "TYPE=ASCII\n"
        "SEPARATOR=;\n"
        "LIST_SEP=,\n"
        "LISTS_IN_SAMELINE=TANKS,TANKS_IDS,COMPARTMENT_RULES\n"
        "\n"
        "[INT_RESOURCES]\n"
        + fields(RESOURCE_COLUMNS, STANDARD_RESOURCE_COLUMNS) +
        "\n"
        "; The products file lies beside the warehouses file (Warehouses.prd-wrh).\n"
        "[CUSTOMER_WAREHOUSES_FORMAT]\n"
        "LISTS_IN_SAMELINE=WAREHOUSE_START_TIME,WAREHOUSE_END_TIME,WAREHOUSE_FIXED_TIME_HOURS\n"
        "INCLUDE_SECTION=WAREHOUSE_FIELDS\n"
        "TYPE=ASCII\n"
        "SEPARATOR=;\n"
        "FILENAME=../Warehouses.wrh\n"
        "\n"
        "; The places a code looks up (Locations.csv beside the company's files).\n"
        "[LOCATIONS_FORMAT]\n"
        "TYPE=ASCII\n"
        "SEPARATOR=;\n"
        "HEADERSIZE=1\n"
        "LIST_SEP=,\n"
        "LISTS_IN_SAMELINE=LOCATION_START_TIME,LOCATION_END_TIME\n"
        "FILENAME=../Locations.csv\n"
        "\n"
        "; The fields the order import may be filtered on (Filters.ini keeps the saved filters).\n"
        "[CUSTOMER_FILTERS_ORDERS]\n"
        "ORDER_CODE=TEXT\n"
        "CUSTOMER_CODE=TEXT\n"
        "CUSTOMER_CITY=TEXT\n"
        "WAREHOUSE_CODE=TEXT\n"
        "PRODUCT_CODE=TEXT\n"
        "\n"
        "; A customer's day off: its customer code, the first and last day, the reason.\n"
        "[CUSTOMER_DAYOFF_FORMAT]\n"
        "INCLUDE_SECTION=CUSTOMER_DAYOFF_FIELDS\n"
        "TYPE=ASCII\n"
        "SEPARATOR=;\n"
        "FILENAME=../CustomerDaysOff.csv\n"
        "\n"
        "; The results a saved plan writes for the customer (kind 2), under the company's Outputs\n"
        "; folder: ';' text files with a header line, the driver summary a workbook.\n"
        + "\n".join(result_definition(*output) for output in RESULT_OUTPUTS)
        + "\n" + report_definitions_text()
    )


def batch_text():
    return (
        "; The batch run of Distribuciones Meseta: the Monday its orders are for and the days\n"
        "; they spread over.\n"
        "[BATCH_DATA]\n"
        "DATE=%s\n"
        "SCHEDULING_PERIOD=%d\n" % (day_text(0), PLANNING_DAYS)
    )


def write(folder, name, text):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as file:
        file.write(text)


def records_text(rows):
    return "".join(";".join(row) + "\n" for row in rows)


def use_region(name):
    global TOWNS, WAREHOUSES, SPREAD_KM, ADDRESS_KM
    TOWNS, WAREHOUSES, SPREAD_KM, ADDRESS_KM = REGIONS[name]


def main():
    arguments = sys.argv[1:]
    if arguments[:1] == ["--region"]:
        if len(arguments) < 2 or arguments[1] not in REGIONS:
            sys.exit(__doc__)
        use_region(arguments[1])
        arguments = arguments[2:]
    if len(arguments) > 1:
        sys.exit(__doc__)
    output = arguments[0] if arguments else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "samples")
    demo = os.path.join(output, "Demo")

    rng = random.Random(SEED)
    customers = make_customers(rng)
    geocoded = mark_geocoded(rng, customers)
    mark_days_off(rng, customers)
    orders = make_orders(rng, customers)
    lines = order_records(orders)
    fleet = make_fleet(rng)
    days_off = days_off_records(customers)
    gazetteer = gazetteer_records(rng, geocoded)

    write(demo, "Orders.ord", records_text(lines))
    write(demo, "Fleet.veh", records_text(fleet))
    write(demo, "Warehouses.wrh", records_text(warehouse_records()))
    write(demo, "Warehouses.prd-wrh", records_text(product_records()))
    write(demo, "CustomerDaysOff.csv", records_text(days_off))
    write(demo, "Configuration/Gazetteer.csv", records_text(gazetteer))
    write(demo, "Locations.csv", records_text(location_records(customers)))
    write(demo, "Configuration/Filters.ini", filters_text())
    write_reports_database(demo)
    write(demo, "Configuration/CustomData.ini", definitions_text())
    write(demo, "Configuration/DemoBatch.ini", batch_text())

    ordered = {line[12] for line in lines}
    counts = [
        ("orders", len(orders)),
        ("order_lines", len(lines)),
        ("customers", len({order["customer"]["code"] for order in orders})),
        ("orders_with_two_windows",
         sum(1 for order in orders if len(order["customer"]["windows"]) == 2)),
        ("orders_to_geocode", sum(1 for order in orders if order["customer"]["geocoded"])),
        ("days_off", len(days_off)),
        ("warehouses", len(WAREHOUSES)),
        ("products_ordered", len(ordered)),
        ("pairs", len(fleet)),
        ("tank_trailers", sum(1 for row in fleet if row[27] == "1")),
        ("compartments", sum(len(TRAILERS[kind][1]) for kinds in FLEET.values()
                             for kind in kinds)),
    ]
    for name, value in counts:
        print("%s=%d" % (name, value))


if __name__ == "__main__":
    main()
