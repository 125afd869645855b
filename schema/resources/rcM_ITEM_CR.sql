CREATE TABLE IF NOT EXISTS "OVO2"."M_ITEM"
(
    "ITEMNO" integer NOT NULL,
    "ITEMRNO" integer NOT NULL,
    "ITEMNM" character varying(128) COLLATE pg_catalog."default",
    "DSPKBN" integer,
    CONSTRAINT "M_ITEM_pkey" PRIMARY KEY ("ITEMNO", "ITEMRNO")
)

TABLESPACE pg_default;

COMMENT ON TABLE "OVO2"."M_ITEM"
    IS '身体拘束項目マスタ';
